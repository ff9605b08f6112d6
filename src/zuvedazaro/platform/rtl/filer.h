// Component streaming in the platform's binary component format. A stream starts with the
// signature "TPF0"; a component is its class name and its name (short strings: a length byte
// and the bytes), its published properties (a short-string name and a tagged value each,
// closed by a zero tag), then its owned components in the same form, closed by a zero tag.
// Values: integers in the smallest of 1, 2, 4 or 8 bytes, Booleans as two tags, floats as
// 80-bit extended (single, double, currency and date have tags of their own), strings with a
// 1- or 4-byte length, wide strings as UTF-16, enumerations as identifiers, sets as lists of
// names, binary data with a 4-byte size, lists and collections of items, nil. All numbers are
// little-endian. The published properties come from the type information (typinfo.h); an
// owned sub-object writes its properties under its name ("Font.Size"), a string list as a
// list of strings ("Lines.Strings"), a collection as its items, and a reference to another
// component of the tree as its name path from the root.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/component.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/typinfo.h"

namespace zuv::rtl {

enum TValueType : uint8_t {
  vaNull,
  vaList,
  vaInt8,
  vaInt16,
  vaInt32,
  vaExtended,
  vaString,
  vaIdent,
  vaFalse,
  vaTrue,
  vaBinary,
  vaSet,
  vaLString,
  vaNil,
  vaCollection,
  vaSingle,
  vaCurrency,
  vaDate,
  vaWString,
  vaInt64,
  vaUTF8String,
  vaDouble
};

// The flags of the optional prefix byte (0xF0 | flags) before a component's class name.
inline constexpr uint8_t ffInherited = 1;
inline constexpr uint8_t ffChildPos = 2;
inline constexpr uint8_t ffInline = 4;

class TCollection;

// An item of a TCollection; item classes derive from it, are default-constructible and
// publish their properties like any other class.
class TCollectionItem : public TPersistent {
  ZUV_CLASS(TCollectionItem, TPersistent)

 public:
  TCollectionItem() = default;
  TCollection* Collection() const noexcept { return collection_; }
  // The position in the collection, or -1 when the item is in none.
  int32_t Index() const noexcept;

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
};

// An owning, ordered list of items of one item class; streamed as a collection value.
class TCollection : public TPersistent {
  ZUV_CLASS(TCollection, TPersistent)

 public:
  // ItemClass must be TCollectionItem or a default-constructible descendant (else EListError).
  explicit TCollection(TClass ItemClass);
  ~TCollection() override;
  TClass ItemClass() const noexcept { return itemClass_; }
  int32_t Count() const noexcept { return static_cast<int32_t>(items_.size()); }
  // Raises EListError for an index outside 0..Count-1.
  TCollectionItem* Items(int32_t Index) const;
  // A new item of the item class, appended; the collection owns it.
  TCollectionItem* Add();
  void Delete(int32_t Index);
  void Clear();

 private:
  friend class TCollectionItem;
  TClass itemClass_;
  std::vector<std::unique_ptr<TCollectionItem>> items_;
};

// Writes values and components to a stream, through a buffer that FlushBuffer (called by
// WriteRootComponent) empties. EWriteError when the stream takes fewer bytes.
class TWriter {
 public:
  explicit TWriter(TStream* Stream) : stream_(Stream) {}
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;

  void WriteSignature();
  void WriteValue(TValueType Value);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  // The smallest integer tag that holds Value.
  void WriteInteger(int64_t Value);
  void WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }
  void WriteFloat(Extended Value);
  void WriteSingle(float Value);
  void WriteDouble(double Value);
  // Currency as the 64-bit count of ten-thousandths.
  void WriteCurrency(double Value);
  void WriteDate(TDateTime Value);
  // vaString up to 255 bytes, vaLString beyond.
  void WriteString(const AnsiString& Value);
  void WriteWideString(const WideString& Value);
  void WriteIdent(const AnsiString& Ident);
  void WriteBinary(const TBytes& Data);
  // A short string without a tag; longer than 255 bytes raises EWriteError.
  void WriteStr(const AnsiString& Value);

  // Signature and Root with its tree, then the buffer is flushed.
  void WriteRootComponent(TComponent* Root);
  void WriteComponent(TComponent* Component);
  void WriteProperties(TPersistent* Instance);
  void FlushBuffer();

 private:
  void Put(const void* Data, std::size_t Count);
  void WritePropertiesOf(TObject* Instance, const AnsiString& Prefix);
  void WriteProperty(TObject* Instance, PPropInfo Prop, const AnsiString& Prefix);
  AnsiString ReferencePath(TComponent* Component) const;

  TStream* stream_;
  std::string buffer_;
  TComponent* root_ = nullptr;
};

// Reads values and components from a stream. Every malformed input (a short stream, an
// unknown tag, a length beyond the data, an unknown class or property, a value that does not
// fit its property, nesting deeper than 64 levels) raises EReadError; values already set stay
// set. The reader buffers its input and seeks the stream back to the end of what it used in
// FinishReading (called by ReadRootComponent, and by the destructor otherwise).
class TReader {
 public:
  explicit TReader(TStream* Stream);
  ~TReader();
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;

  // Raises EReadError "Invalid stream format" when the next 4 bytes are not "TPF0".
  void ReadSignature();
  TValueType ReadValue();
  TValueType NextValue();
  // True (without consuming it) when the next tag is vaNull.
  bool EndOfList() { return NextValue() == vaNull; }
  void ReadListBegin();
  void ReadListEnd();
  // Any integer tag.
  int64_t ReadInteger();
  // Any float or integer tag.
  Extended ReadFloat();
  // Any string tag (wide strings converted to the ANSI code page).
  AnsiString ReadString();
  WideString ReadWideString();
  AnsiString ReadIdent();
  TBytes ReadBinary();
  AnsiString ReadStr();
  // Skips one value of any kind.
  void SkipValue();
  // The optional prefix: returns the flags (0 without a prefix) and the child position.
  uint8_t ReadPrefix(int32_t& ChildPos);

  // Reads a component from the signature on. Root null: the component is created from the
  // registered class of its class name (the caller owns it); otherwise it is read into Root.
  // Root and every component read are marked loading, and get Loaded when reading ends
  // (also when it fails, so no component stays in the loading state).
  TComponent* ReadRootComponent(TComponent* Root);
  void FinishReading();

 private:
  void Fill(std::size_t Need);
  void Get(void* Data, std::size_t Count);
  std::size_t Length(int64_t Count, std::size_t Unit);
  int64_t IntegerOf(TValueType Type);
  Extended FloatOf(TValueType Type);
  void ReadComponentBody(TComponent* Component);
  void ReadChild(TComponent* Parent);
  void ReadProperty(TObject* Instance, const AnsiString& Owner);
  void ReadPropValue(TObject* Instance, PPropInfo Prop);
  void ReadCollection(TCollection* Collection);
  void ReadStrings(TStrings* Strings);
  PPropInfo Lookup(TClass Class, const AnsiString& Name);
  // Steps back over the tag that ReadValue just consumed (it is still in the buffer).
  void Unread() noexcept { --pos_; }

  TStream* stream_;
  std::vector<unsigned char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  int64_t remaining_ = 0;  // bytes left in the stream beyond the buffer
  bool finished_ = false;
  int depth_ = 0;
  TComponent* root_ = nullptr;
  std::vector<TComponent*> loaded_;
  struct Fixup {
    TObject* Instance;
    PPropInfo Prop;
    AnsiString Path;
  };
  std::vector<Fixup> fixups_;
  std::unordered_map<TClass, std::unordered_map<AnsiString, PPropInfo>> props_;
};

// Writes Component and its owned tree to Stream at its position, in the binary component
// format.
void WriteComponent(TStream* Stream, TComponent* Component);
// Reads a component from Stream's position into Instance and returns it; with Instance null,
// creates the component of the stream's class (which must be registered) and returns it to the
// caller, who owns it. Malformed data raises EReadError.
TComponent* ReadComponent(TStream* Stream, TComponent* Instance);

}  // namespace zuv::rtl
