/*
 * Turns a binary component stream into its indented text form. ObjectBinaryToText reads the
 * signature and hands the rest to Converter, which walks the data by recursion: a component holds
 * properties and child components, and a property value may hold further values or items. The
 * reader moves forward through the stream, so the order of the read calls must match the stored
 * layout. The text is gathered in one string that reaches Output after the conversion has
 * succeeded.
 */
#include "zuvedazaro/platform/rtl/objtext.h"

#include <string>

#include "zuvedazaro/platform/rtl/filer.h"
#include "zuvedazaro/platform/rtl/floattext.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::rtl {

namespace {

constexpr std::size_t kPieceLength = 64;
constexpr std::size_t kBytesPerLine = 32;
// Nesting beyond this (components, lists, collections) is malformed, and stops the recursion.
constexpr int kMaxIndent = 2 * 128;

// Keeps references to the reader and the output string, so both must outlive it.
class Converter {
 public:
  Converter(TReader& Reader, std::string& Out) : reader_(Reader), out_(Out) {}

  // The header is followed by two lists, each with its own end marker: Properties consumes the
  // first, the loop over the children stops at the second. With no flags set, name Button1 and
  // class TButton print as "object Button1: TButton". Should both flags be set, ffInherited wins
  // over ffInline.
  void Component(int Indent) {
    if (Indent > kMaxIndent) throw EReadError("Component data nested too deeply");
    int32_t childPos = 0;
    const uint8_t flags = reader_.ReadPrefix(childPos);
    const AnsiString className = reader_.ReadStr();
    const AnsiString name = reader_.ReadStr();
    Line(Indent);
    out_ += (flags & ffInherited) != 0 ? "inherited "
            : (flags & ffInline) != 0  ? "inline "
                                       : "object ";
    if (!name.empty()) out_ += name + ": ";
    out_ += className;
    if ((flags & ffChildPos) != 0) out_ += " [" + IntToStr(childPos) + "]";
    out_ += '\n';
    Properties(Indent + 2);
    while (!reader_.EndOfList()) Component(Indent + 2);
    reader_.ReadListEnd();
    Line(Indent);
    out_ += "end\n";
  }

 private:
  void Line(int Indent) { out_.append(static_cast<std::size_t>(Indent), ' '); }

  void Properties(int Indent) {
    while (!reader_.EndOfList()) {
      Line(Indent);
      out_ += reader_.ReadStr() + " = ";
      Value(Indent);
      out_ += '\n';
    }
    reader_.ReadListEnd();
  }

  void Value(int Indent) {
    // Lists add 2 to the indent per level but collection items add 4, so nested collections reach
    // the limit of 256 after 64 levels.
    if (Indent > kMaxIndent) throw EReadError("Component data nested too deeply");
    // This only peeks at the type. Cases that walk their contents here consume it with ReadValue
    // first; the others leave it to the typed read call.
    const TValueType t = reader_.NextValue();
    switch (t) {
      case vaList:
        reader_.ReadValue();
        out_ += '(';
        while (!reader_.EndOfList()) {
          out_ += '\n';
          Line(Indent + 2);
          Value(Indent + 2);
        }
        reader_.ReadListEnd();
        out_ += ')';
        return;
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64:
        out_ += IntToStr(reader_.ReadInteger());
        return;
      case vaExtended:
      case vaDouble:
      case vaSingle:
      case vaCurrency:
      case vaDate: {
        const Extended v = reader_.ReadFloat();
        // Default-constructed settings keep the user's decimal separator out of the text. The
        // suffixes below preserve the stored type; double and extended values get none.
        out_ += FloatToStrF(v, ffGeneral, 18, 0, TFormatSettings{});
        if (t == vaSingle) out_ += 's';
        if (t == vaCurrency) out_ += 'c';
        if (t == vaDate) out_ += 'd';
        return;
      }
      case vaString:
      case vaLString:
        Quoted(reader_.ReadString(), Indent);
        return;
      case vaWString:
      case vaUTF8String:
        Quoted(reader_.ReadWideString(), Indent);
        return;
      case vaIdent:
      case vaFalse:
      case vaTrue:
      case vaNil:
      case vaNull:
        out_ += reader_.ReadIdent();
        return;
      case vaBinary: {
        const TBytes data = reader_.ReadBinary();
        out_ += '{';
        static const char* hex = "0123456789ABCDEF";
        for (std::size_t i = 0; i < data.size(); ++i) {
          // A line holds 32 bytes, or 64 digits, so 40 bytes give lines of 32 and 8. Empty data
          // prints as "{}".
          if (i % kBytesPerLine == 0) {
            out_ += '\n';
            Line(Indent + 2);
          }
          out_ += hex[data[i] >> 4];
          out_ += hex[data[i] & 15];
        }
        out_ += '}';
        return;
      }
      case vaSet: {
        reader_.ReadValue();
        out_ += '[';
        bool first = true;
        // An empty name ends the set, so a set without elements prints as "[]".
        for (AnsiString s = reader_.ReadStr(); !s.empty(); s = reader_.ReadStr()) {
          if (!first) out_ += ", ";
          out_ += s;
          first = false;
        }
        out_ += ']';
        return;
      }
      case vaCollection: {
        reader_.ReadValue();
        out_ += '<';
        while (!reader_.EndOfList()) {
          out_ += '\n';
          Line(Indent + 2);
          out_ += "item";
          // An item may carry an integer index ahead of its property list; it must be read before
          // ReadListBegin.
          const TValueType n = reader_.NextValue();
          if (n == vaInt8 || n == vaInt16 || n == vaInt32 || n == vaInt64) {
            out_ += " [" + IntToStr(reader_.ReadInteger()) + "]";
          }
          out_ += '\n';
          reader_.ReadListBegin();
          // Properties also consumes the end marker of this item's list; the ReadListEnd after the
          // loop is the collection's own.
          Properties(Indent + 4);
          Line(Indent + 2);
          out_ += "end";
        }
        reader_.ReadListEnd();
        out_ += '>';
        return;
      }
      default:
        throw EReadError("Invalid property value");
    }
  }

  // Quoted text in pieces of at most 64 characters. Code is a byte (or a UTF-16 unit); wide
  // text shows units beyond ASCII as #N.
  template <class S>
  void Quoted(const S& Text, int Indent) {
    if (Text.empty()) {
      out_ += "''";
      return;
    }
    bool quoted = false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
      // Pieces are counted in source characters, not printed ones: 100 characters split into 64
      // and 36. An open quote must be closed before the plus sign.
      if (i > 0 && i % kPieceLength == 0) {
        if (quoted) out_ += '\'';
        quoted = false;
        out_ += " +\n";
        Line(Indent + 2);
      }
      // Going through the unsigned type keeps a byte such as 0xE9 at 233 where char is signed,
      // instead of a huge number after widening.
      const auto c =
          static_cast<uint32_t>(static_cast<std::make_unsigned_t<typename S::value_type>>(Text[i]));
      const bool wide = sizeof(typename S::value_type) > 1;
      // Control characters and 127 leave the quotes and print as numbers, so It's followed by a
      // line feed becomes 'It''s'#10.
      if (c >= 32 && (c < 127 || (!wide && c > 127))) {
        if (!quoted) out_ += '\'';
        quoted = true;
        if (c == '\'') out_ += '\'';
        out_ += static_cast<char>(c);
      } else {
        if (quoted) out_ += '\'';
        quoted = false;
        out_ += '#' + IntToStr(static_cast<int64_t>(c));
      }
    }
    if (quoted) out_ += '\'';
  }

  TReader& reader_;
  std::string& out_;
};

}  // namespace

void ObjectBinaryToText(TStream* Input, TStream* Output) {
  std::string text;
  {
    TReader reader(Input);
    reader.ReadSignature();
    Converter(reader, text).Component(0);
    reader.FinishReading();
  }
  Output->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace zuv::rtl
