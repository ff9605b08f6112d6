/*
 * Stores trees of components in a tagged binary stream and rebuilds them from it, driven by the
 * property lists of their classes. The writer emits a signature, then for each component its class
 * name, its name, its properties and its children, with both lists closed by an end tag; bytes
 * collect in a buffer until it is flushed. The reader takes the same order back through a buffer
 * of its own, so the two halves must change together. References between components travel as
 * dotted paths, which the reader resolves only after the whole tree exists. The collection class
 * here owns its items and is both written and refilled by this code.
 */
#include "zuvedazaro/platform/rtl/filer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "zuvedazaro/platform/rtl/math.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/variant.h"

namespace zuv::rtl {

// WriteFloat stores the first 10 bytes of an Extended and FloatOf copies them back, which only
// holds where the value is in that layout.
static_assert(LDBL_MANT_DIG == 64, "extended values are stored as the 80-bit x87 format");

namespace {

constexpr const char* kSignature = "TPF0";
constexpr const char* SInvalidImage = "Invalid stream format";
constexpr const char* SInvalidPropertyValue = "Invalid property value";
// Shared limit for nested components, collections and skipped values, which all count in the
// reader's depth_. It bounds the recursion that stream data can cause.
constexpr int kMaxDepth = 64;
// Also the largest request Fill can serve; Get sends requests of this size or more straight to the
// stream.
constexpr std::size_t kBufferSize = 4096;

[[noreturn]] void BadValue() { throw EReadError(SInvalidPropertyValue); }

bool IsIntegerTag(TValueType T) {
  return T == vaInt8 || T == vaInt16 || T == vaInt32 || T == vaInt64;
}

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
WideString Utf8ToWide(std::string_view S) {
  WideString out;
  out.reserve(S.size());
  std::size_t i = 0;
  while (i < S.size()) {
    const auto b = static_cast<unsigned char>(S[i]);
    uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else {
      // Number of continuation bytes, chosen by the lead byte. C0 and C1 give 0, since they could
      // only start an overlong form.
      const int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
      if (extra > 0 && i + static_cast<std::size_t>(extra) < S.size() + 0) {
        // The mask keeps the payload bits of the lead byte. For E2 82 AC extra is 2, so v starts
        // at 2, becomes 0x82 and ends as 0x20AC.
        uint32_t v = b & (0x3Fu >> extra);
        bool ok = true;
        for (int k = 1; k <= extra && ok; ++k) {
          const auto c = static_cast<unsigned char>(S[i + static_cast<std::size_t>(k)]);
          ok = (c & 0xC0) == 0x80;
          v = v << 6 | (c & 0x3Fu);
        }
        // The smallest code point that needs this length. A smaller v is an overlong form, such as
        // E0 80 80, and is refused together with surrogates and values above 0x10FFFF. On refusal
        // len stays 1, so decoding resumes at the very next byte.
        const uint32_t min = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (ok && v >= min && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
          cp = v;
          len = static_cast<std::size_t>(extra) + 1;
        }
      }
    }
    // Code points beyond 16 bits take a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
    // gives D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

// Splits at each dot, so "A.B" gives "A" and "B". The result has at least one part, even for an
// empty path, and callers rely on that when they take back().
std::vector<AnsiString> SplitPath(const AnsiString& Path) {
  std::vector<AnsiString> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = Path.find('.', start);
    parts.push_back(Path.substr(start, dot == AnsiString::npos ? AnsiString::npos : dot - start));
    if (dot == AnsiString::npos) return parts;
    start = dot + 1;
  }
}

}  // namespace

// ---- TCollection ----

int32_t TCollectionItem::Index() const noexcept {
  // The position is searched for on each call, not stored, so deleting an item needs no
  // renumbering of the others. The cost grows with the size of the collection.
  if (collection_ == nullptr) return -1;
  const auto& items = collection_->items_;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].get() == this) return static_cast<int32_t>(i);
  }
  return -1;
}

TCollection::TCollection(TClass ItemClass) : itemClass_(ItemClass) {
  // Add casts the result of Create to TCollectionItem without a further check, so both conditions
  // must hold before a collection can exist.
  if (!ClassInheritsFrom(ItemClass, ClassOf<TCollectionItem>()) || ItemClass->Create == nullptr) {
    throw EListError("Invalid collection item class");
  }
}

TCollection::~TCollection() = default;

TCollectionItem* TCollection::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) {
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  }
  return items_[static_cast<std::size_t>(Index)].get();
}

TCollectionItem* TCollection::Add() {
  // The unique_ptr owns the new item until the vector takes it, so a failing push_back does not
  // leak it. The pointer returned to the caller is not an owning one.
  std::unique_ptr<TCollectionItem> item(static_cast<TCollectionItem*>(itemClass_->Create()));
  item->collection_ = this;
  items_.push_back(std::move(item));
  return items_.back().get();
}

void TCollection::Delete(int32_t Index) {
  Items(Index);  // range check
  // Erasing destroys the item; pointers to it become invalid and later items move down by one.
  items_.erase(items_.begin() + Index);
}

void TCollection::Clear() { items_.clear(); }

// ---- TWriter ----

void TWriter::Put(const void* Data, std::size_t Count) {
  buffer_.append(static_cast<const char*>(Data), Count);
  // Output gathers here to avoid many small stream writes. Whatever lies below the threshold stays
  // in memory until FlushBuffer runs, which WriteRootComponent does at its end.
  if (buffer_.size() >= 64 * 1024) FlushBuffer();
}

void TWriter::FlushBuffer() {
  std::size_t off = 0;
  while (off < buffer_.size()) {
    // WriteBuffer takes a 32-bit count, so a larger buffer goes out in several pieces.
    const std::size_t n =
        std::min<std::size_t>(buffer_.size() - off, std::numeric_limits<int32_t>::max());
    stream_->WriteBuffer(buffer_.data() + off, static_cast<int32_t>(n));
    off += n;
  }
  buffer_.clear();
}

namespace {
template <class T>
void PutLE(std::string& Out, T Value) {
  // Shifting bytes out of an unsigned value makes the order independent of the host. A negative
  // value is sign-extended first, so an int16_t of -2 gives FE FF.
  auto v = static_cast<uint64_t>(Value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    Out.push_back(static_cast<char>(v & 0xFF));
    v >>= 8;
  }
}
}  // namespace

void TWriter::WriteSignature() { Put(kSignature, 4); }

void TWriter::WriteValue(TValueType Value) {
  const auto b = static_cast<uint8_t>(Value);
  Put(&b, 1);
}

// Uses the smallest tag that holds the value: 127 takes one byte after the tag, 200 takes two as
// C8 00. IntegerOf accepts each of these sizes, so a reader need not know which was chosen.
void TWriter::WriteInteger(int64_t Value) {
  std::string s;
  if (Value >= -128 && Value <= 127) {
    s.push_back(static_cast<char>(vaInt8));
    PutLE(s, static_cast<int8_t>(Value));
  } else if (Value >= -32768 && Value <= 32767) {
    s.push_back(static_cast<char>(vaInt16));
    PutLE(s, static_cast<int16_t>(Value));
  } else if (Value >= std::numeric_limits<int32_t>::min() &&
             Value <= std::numeric_limits<int32_t>::max()) {
    s.push_back(static_cast<char>(vaInt32));
    PutLE(s, static_cast<int32_t>(Value));
  } else {
    s.push_back(static_cast<char>(vaInt64));
    PutLE(s, Value);
  }
  Put(s.data(), s.size());
}

void TWriter::WriteFloat(Extended Value) {
  unsigned char bytes[sizeof(Extended)];
  std::memcpy(bytes, &Value, sizeof(Extended));
  WriteValue(vaExtended);
  // Only the 10 significant bytes are stored; the rest of sizeof(Extended) is padding.
  Put(bytes, 10);
}

void TWriter::WriteSingle(float Value) {
  WriteValue(vaSingle);
  Put(&Value, 4);
}

void TWriter::WriteDouble(double Value) {
  WriteValue(vaDouble);
  Put(&Value, 8);
}

void TWriter::WriteCurrency(double Value) {
  // Currency is a 64-bit count of ten-thousandths: 12.34 is stored as 123400. FloatOf divides by
  // the same 10000.
  const int64_t scaled = Round(static_cast<Extended>(Value) * 10000);
  std::string s(1, static_cast<char>(vaCurrency));
  PutLE(s, scaled);
  Put(s.data(), s.size());
}

void TWriter::WriteDate(TDateTime Value) {
  WriteValue(vaDate);
  Put(&Value, 8);
}

void TWriter::WriteString(const AnsiString& Value) {
  std::string s;
  // Up to 255 bytes the length fits in one byte; longer text uses a tag with a four-byte length.
  // ReadString accepts both.
  if (Value.size() <= 255) {
    s.push_back(static_cast<char>(vaString));
    s.push_back(static_cast<char>(Value.size()));
  } else {
    if (Value.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
      throw EWriteError(SWriteError);
    }
    s.push_back(static_cast<char>(vaLString));
    PutLE(s, static_cast<int32_t>(Value.size()));
  }
  Put(s.data(), s.size());
  Put(Value.data(), Value.size());
}

void TWriter::WriteWideString(const WideString& Value) {
  if (Value.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 2)) {
    throw EWriteError(SWriteError);
  }
  std::string s(1, static_cast<char>(vaWString));
  // The count is in 16-bit units, not bytes, so ReadWideString passes a unit size of 2 when it
  // checks the length.
  PutLE(s, static_cast<int32_t>(Value.size()));
  s.reserve(s.size() + Value.size() * 2);
  for (char16_t c : Value) PutLE(s, static_cast<uint16_t>(c));
  Put(s.data(), s.size());
}

void TWriter::WriteIdent(const AnsiString& Ident) {
  // These three words have tags of their own and carry no text. The comparison ignores case, and
  // ReadIdent returns them in the fixed spelling used here.
  if (SameText(Ident, "False")) {
    WriteValue(vaFalse);
  } else if (SameText(Ident, "True")) {
    WriteValue(vaTrue);
  } else if (SameText(Ident, "nil")) {
    WriteValue(vaNil);
  } else {
    WriteValue(vaIdent);
    WriteStr(Ident);
  }
}

void TWriter::WriteBinary(const TBytes& Data) {
  if (Data.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
    throw EWriteError(SWriteError);
  }
  std::string s(1, static_cast<char>(vaBinary));
  PutLE(s, static_cast<int32_t>(Data.size()));
  Put(s.data(), s.size());
  Put(Data.data(), Data.size());
}

void TWriter::WriteStr(const AnsiString& Value) {
  // The length prefix is a single byte, so a longer name cannot be represented and is refused
  // rather than cut.
  if (Value.size() > 255) throw EWriteError("Name too long for the component format: " + Value);
  const auto n = static_cast<uint8_t>(Value.size());
  Put(&n, 1);
  Put(Value.data(), Value.size());
}

void TWriter::WriteRootComponent(TComponent* Root) {
  // Must be set before the tree is written, because ReferencePath builds its paths relative to it.
  root_ = Root;
  WriteSignature();
  WriteComponent(Root);
  FlushBuffer();
}

// Writes one component and, by recursion, what it holds. The first WriteListEnd closes the
// properties and the second closes the children; ReadComponentBody expects both, even when a list
// is empty.
void TWriter::WriteComponent(TComponent* Component) {
  if (root_ == nullptr) root_ = Component;
  WriteStr(Component->ClassName());
  WriteStr(Component->Name());
  WritePropertiesOf(Component, AnsiString());
  WriteListEnd();
  for (int32_t i = 0; i < Component->ComponentCount(); ++i)
    WriteComponent(Component->Components(i));
  WriteListEnd();
}

void TWriter::WriteProperties(TPersistent* Instance) { WritePropertiesOf(Instance, AnsiString()); }

void TWriter::WritePropertiesOf(TObject* Instance, const AnsiString& Prefix) {
  // Prefix is put before each property name, so the members of a nested object land in the same
  // flat list under dotted names.
  for (PPropInfo p : GetPropList(Instance->ClassType())) {
    if (p->Stored) WriteProperty(Instance, p, Prefix);
  }
}

// Builds the path from the component upwards through its owners, stopping below the root: an Edit
// owned by a Panel owned by the root gives "Panel.Edit". An empty result means that no path can be
// given, because an owner on the way has no name or the root is never reached, and WriteProperty
// then leaves the property out.
AnsiString TWriter::ReferencePath(TComponent* Component) const {
  if (Component == root_) return root_->Name();
  AnsiString path;
  for (TComponent* c = Component; c != root_; c = c->Owner()) {
    if (c == nullptr || c->Name().empty()) return AnsiString();  // outside the tree
    path = path.empty() ? c->Name() : c->Name() + "." + path;
  }
  return path;
}

// Writes one property as name and value, or nothing at all. The name must go out only once it is
// certain that a value follows, so every test that can leave the property out comes before
// WriteStr(name). Plain values without a setter are left out too, since ReadPropValue could not
// assign them.
void TWriter::WriteProperty(TObject* Instance, PPropInfo p, const AnsiString& Prefix) {
  const AnsiString name = Prefix + p->Name;
  switch (p->Kind) {
    case tkInteger:
    case tkInt64:
    case tkEnumeration:
    case tkSet: {
      if (!p->SetOrd) return;
      const int64_t v = p->GetOrd(Instance);
      if (p->Default && v == *p->Default) return;
      WriteStr(name);
      if (p->IsBoolean) {
        WriteBoolean(v != 0);
      } else if (p->Kind == tkEnumeration) {
        const AnsiString ident = GetEnumName(p, v);
        // A value without a name is stored as a number; the reader accepts either form.
        if (ident.empty()) {
          WriteInteger(v);
        } else {
          WriteValue(vaIdent);
          WriteStr(ident);
        }
      } else if (p->Kind == tkSet) {
        WriteValue(vaSet);
        // Set members are stored by name, one for each bit that is set, and an empty name ends the
        // list. The limit of 32 matches the bit check in ReadPropValue.
        for (std::size_t i = 0; i < p->Names.size() && i < 32; ++i) {
          if ((static_cast<uint64_t>(v) >> i & 1u) != 0) WriteStr(p->Names[i]);
        }
        WriteStr(AnsiString());
      } else {
        WriteInteger(v);
      }
      return;
    }
    case tkFloat: {
      if (!p->SetFloat) return;
      const Extended v = p->GetFloat(Instance);
      // Zero is the implied default for floating-point properties, as empty is for the strings and
      // byte arrays below.
      if (v == 0) return;
      WriteStr(name);
      if (p->FloatType == ftSingle) {
        WriteSingle(static_cast<float>(v));
      } else if (p->FloatType == ftCurr) {
        WriteCurrency(static_cast<double>(v));
      } else if (p->IsDateTime) {
        WriteDate(static_cast<TDateTime>(v));
      } else {
        WriteFloat(v);
      }
      return;
    }
    case tkLString: {
      if (!p->SetStr) return;
      const AnsiString v = p->GetStr(Instance);
      if (v.empty()) return;
      WriteStr(name);
      WriteString(v);
      return;
    }
    case tkWString: {
      if (!p->SetWStr) return;
      const WideString v = p->GetWStr(Instance);
      if (v.empty()) return;
      WriteStr(name);
      WriteWideString(v);
      return;
    }
    case tkDynArray: {
      if (!p->SetBytes) return;
      const TBytes v = p->GetBytes(Instance);
      if (v.empty()) return;
      WriteStr(name);
      WriteBinary(v);
      return;
    }
    case tkClass: {
      TObject* obj = p->GetObj(Instance);
      // A component property with a setter is a link to an object that lives elsewhere, so its
      // path is stored. Any other object is taken as part of this instance and has its contents
      // written in place.
      const bool reference = p->SetObj && ClassInheritsFrom(p->PropClass, ClassOf<TComponent>());
      if (reference) {
        if (obj == nullptr) {
          WriteStr(name);
          WriteValue(vaNil);
          return;
        }
        const AnsiString path = ReferencePath(static_cast<TComponent*>(obj));
        if (path.empty()) return;
        WriteStr(name);
        WriteValue(vaIdent);
        WriteStr(path);
        return;
      }
      if (obj == nullptr) return;
      if (auto* coll = dynamic_cast<TCollection*>(obj)) {
        if (coll->Count() == 0) return;
        WriteStr(name);
        WriteValue(vaCollection);
        // Each item is a list of properties between its own begin and end tags; one more end tag
        // closes the collection.
        for (int32_t i = 0; i < coll->Count(); ++i) {
          WriteListBegin();
          WritePropertiesOf(coll->Items(i), AnsiString());
          WriteListEnd();
        }
        WriteListEnd();
      } else if (auto* strings = dynamic_cast<TStrings*>(obj)) {
        if (strings->Count() == 0) return;
        // The ".Strings" suffix is not a property of its own. ReadProperty recognises it as the
        // last part of the name and fills the list directly.
        WriteStr(name + ".Strings");
        WriteListBegin();
        for (int32_t i = 0; i < strings->Count(); ++i) WriteString(strings->Strings(i));
        WriteListEnd();
      } else {
        // The object gets no value of its own: only its members are written, under names such as
        // "Font.Size". The reader walks that path through the existing object.
        WritePropertiesOf(obj, name + ".");
      }
      return;
    }
    default:
      return;  // events and other kinds are not part of the stored form
  }
}

// ---- TReader ----

TReader::TReader(TStream* Stream) : stream_(Stream), buffer_(kBufferSize) {
  // remaining_ counts the bytes still in the stream beyond the buffer. Length checks are made
  // against it together with the buffered bytes. A position past the end counts as zero.
  remaining_ = std::max<int64_t>(0, Stream->Size() - Stream->Position());
}

TReader::~TReader() {
  try {
    FinishReading();
  } catch (...) {
    // A stream that cannot seek back leaves its position past the buffered bytes.
  }
}

void TReader::FinishReading() {
  if (finished_) return;
  // Set before the seek, so that a seek that throws is not tried again by the destructor.
  finished_ = true;
  // The buffer usually holds bytes read ahead of the component data. Stepping back over them
  // leaves the stream just behind the last byte consumed, where the caller can go on reading.
  if (end_ > pos_) stream_->Seek(-static_cast<int64_t>(end_ - pos_), soCurrent);
  pos_ = end_;
}

// Makes at least Need bytes available in one run at pos_, reading ahead as far as the buffer
// allows. Need must not exceed the size of the buffer.
void TReader::Fill(std::size_t Need) {
  if (end_ - pos_ >= Need) return;
  if (Need > end_ - pos_ + static_cast<std::size_t>(remaining_)) throw EReadError(SReadError);
  // The unread tail moves to the front to make room; memmove is needed because the two ranges can
  // overlap.
  std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  while (end_ < Need) {
    const auto want = static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(buffer_.size() - end_), remaining_));
    // A stream may deliver less than asked for, hence the loop; no bytes at all counts as a read
    // error.
    const int32_t got = want > 0 ? stream_->Read(buffer_.data() + end_, want) : 0;
    if (got <= 0) throw EReadError(SReadError);
    end_ += static_cast<std::size_t>(got);
    remaining_ -= got;
  }
}

void TReader::Get(void* Data, std::size_t Count) {
  auto* out = static_cast<unsigned char*>(Data);
  const std::size_t avail = end_ - pos_;
  // The whole request is checked before a byte is taken, so a request that is too long leaves the
  // position as it was.
  if (Count > avail + static_cast<std::size_t>(remaining_)) throw EReadError(SReadError);
  const std::size_t first = std::min(avail, Count);
  if (first > 0) std::memcpy(out, buffer_.data() + pos_, first);
  pos_ += first;
  Count -= first;
  if (Count == 0) return;
  // A large block is read straight into the caller's memory. The buffer is empty at this point, so
  // the order of the bytes is kept.
  if (Count >= buffer_.size()) {
    out += first;
    while (Count > 0) {
      const auto n =
          static_cast<int32_t>(std::min<std::size_t>(Count, std::numeric_limits<int32_t>::max()));
      stream_->ReadBuffer(out, n);
      remaining_ -= n;
      out += n;
      Count -= static_cast<std::size_t>(n);
    }
    return;
  }
  Fill(Count);
  std::memcpy(out + first, buffer_.data() + pos_, Count);
  pos_ += Count;
}

// Checks a length taken from the stream before memory is allocated for it. A count that claims
// more than the bytes left, with Unit bytes for each element, fails here instead of causing a huge
// allocation. Returns the count in elements, not bytes.
std::size_t TReader::Length(int64_t Count, std::size_t Unit) {
  if (Count < 0) BadValue();
  const auto bytes = static_cast<uint64_t>(Count) * Unit;
  if (bytes > end_ - pos_ + static_cast<uint64_t>(remaining_)) throw EReadError(SReadError);
  return static_cast<std::size_t>(Count);
}

namespace {
// Keeps the nesting count right on every path.
struct DepthGuard {
  explicit DepthGuard(int& Depth, int Max) : depth(Depth) {
    if (++depth > Max) {
      // The destructor does not run when a constructor throws, so the count has to be restored by
      // hand.
      --depth;
      throw EReadError("Component data nested too deeply");
    }
  }
  ~DepthGuard() { --depth; }
  int& depth;
};

template <class T>
T GetLE(const unsigned char* Bytes) {
  uint64_t v = 0;
  // Starts with the last byte, the most significant one: 34 12 gives 0x1234. The cast to T
  // restores the sign, so FF read as int8_t is -1.
  for (std::size_t i = sizeof(T); i-- > 0;) v = v << 8 | Bytes[i];
  return static_cast<T>(v);
}
}  // namespace

void TReader::ReadSignature() {
  char sig[4];
  try {
    Get(sig, 4);
  } catch (const EReadError&) {
    // Data too short to hold a signature is reported as a wrong format, not as a read error.
    throw EReadError(SInvalidImage);
  }
  if (std::memcmp(sig, kSignature, 4) != 0) throw EReadError(SInvalidImage);
}

TValueType TReader::ReadValue() {
  uint8_t b;
  Get(&b, 1);
  return static_cast<TValueType>(b);
}

TValueType TReader::NextValue() {
  // Looks at the next tag without consuming it, so the caller can choose the method that will read
  // the whole value.
  Fill(1);
  return static_cast<TValueType>(buffer_[pos_]);
}

void TReader::ReadListBegin() {
  if (ReadValue() != vaList) BadValue();
}

void TReader::ReadListEnd() {
  if (ReadValue() != vaNull) BadValue();
}

// Reads the bytes that follow an integer tag already consumed. ReadInteger, FloatOf and SkipValue
// share it; any tag that is not an integer is an error.
int64_t TReader::IntegerOf(TValueType Type) {
  unsigned char b[8];
  switch (Type) {
    case vaInt8:
      Get(b, 1);
      return GetLE<int8_t>(b);
    case vaInt16:
      Get(b, 2);
      return GetLE<int16_t>(b);
    case vaInt32:
      Get(b, 4);
      return GetLE<int32_t>(b);
    case vaInt64:
      Get(b, 8);
      return GetLE<int64_t>(b);
    default:
      BadValue();
  }
}

int64_t TReader::ReadInteger() { return IntegerOf(ReadValue()); }

Extended TReader::FloatOf(TValueType Type) {
  unsigned char b[16] = {};
  switch (Type) {
    case vaExtended: {
      Get(b, 10);
      Extended v = 0;
      std::memcpy(&v, b, sizeof(Extended) < 16 ? sizeof(Extended) : 16);
      return v;
    }
    case vaSingle: {
      Get(b, 4);
      float f;
      std::memcpy(&f, b, 4);
      return f;
    }
    case vaDouble:
    case vaDate: {
      Get(b, 8);
      double d;
      std::memcpy(&d, b, 8);
      return d;
    }
    case vaCurrency:
      Get(b, 8);
      return static_cast<Extended>(GetLE<int64_t>(b)) / 10000;
    default:
      // A floating-point property may also be stored as an integer, so other tags are tried as
      // one.
      return static_cast<Extended>(IntegerOf(Type));
  }
}

Extended TReader::ReadFloat() { return FloatOf(ReadValue()); }

AnsiString TReader::ReadStr() {
  uint8_t n;
  Get(&n, 1);
  AnsiString s(n, '\0');
  Get(s.data(), n);
  return s;
}

AnsiString TReader::ReadString() {
  const TValueType t = ReadValue();
  unsigned char b[4];
  switch (t) {
    case vaString: {
      Get(b, 1);
      AnsiString s(b[0], '\0');
      Get(s.data(), s.size());
      return s;
    }
    case vaLString:
    case vaUTF8String: {
      Get(b, 4);
      AnsiString s(Length(GetLE<int32_t>(b), 1), '\0');
      Get(s.data(), s.size());
      return t == vaUTF8String ? Variant(Utf8ToWide(s)).AsString() : s;
    }
    case vaWString: {
      // The tag goes back because ReadWideString expects to see it. That method handles this tag
      // itself and does not call back here, so the two cannot loop.
      Unread();
      return Variant(ReadWideString()).AsString();
    }
    default:
      BadValue();
  }
}

WideString TReader::ReadWideString() {
  if (NextValue() != vaWString) {
    const TValueType t = NextValue();
    if (t == vaUTF8String) {
      ReadValue();
      unsigned char b[4];
      Get(b, 4);
      AnsiString s(Length(GetLE<int32_t>(b), 1), '\0');
      Get(s.data(), s.size());
      return Utf8ToWide(s);
    }
    // The narrow forms are left to ReadString, with the tag still unread, and converted
    // afterwards.
    return Variant(ReadString()).AsWideString();
  }
  ReadValue();
  unsigned char b[4];
  Get(b, 4);
  const std::size_t n = Length(GetLE<int32_t>(b), 2);
  std::vector<unsigned char> raw(n * 2);
  Get(raw.data(), raw.size());
  WideString w(n, u'\0');
  for (std::size_t i = 0; i < n; ++i) {
    w[i] = static_cast<char16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
  }
  return w;
}

AnsiString TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent:
      return ReadStr();
    case vaFalse:
      return "False";
    case vaTrue:
      return "True";
    case vaNil:
      return "nil";
    case vaNull:
      return "Null";
    default:
      BadValue();
  }
}

TBytes TReader::ReadBinary() {
  if (ReadValue() != vaBinary) BadValue();
  unsigned char b[4];
  Get(b, 4);
  TBytes data(Length(GetLE<int32_t>(b), 1));
  Get(data.data(), data.size());
  return data;
}

// Consumes the optional prefix before a component. A byte with a high half of F is a prefix, with
// its flags in the low half; F2, for example, gives flags 2. Any other byte is left unread, as it
// is already the length of the class name. The child position is present only when its flag is
// set.
uint8_t TReader::ReadPrefix(int32_t& ChildPos) {
  ChildPos = 0;
  const auto b = static_cast<uint8_t>(NextValue());
  if ((b & 0xF0) != 0xF0) return 0;
  ReadValue();
  const auto flags = static_cast<uint8_t>(b & 0x0F);
  if ((flags & ffChildPos) != 0) ChildPos = static_cast<int32_t>(ReadInteger());
  return flags;
}

// Consumes one complete value of any known kind without storing it. Every tag must advance by its
// exact size, because the next property name starts right behind the value. An unknown tag has no
// known size and therefore is an error.
void TReader::SkipValue() {
  DepthGuard guard(depth_, kMaxDepth);
  const TValueType t = ReadValue();
  switch (t) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
      return;
    case vaList:
      while (!EndOfList()) SkipValue();
      ReadValue();
      return;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
      IntegerOf(t);
      return;
    case vaExtended:
    case vaSingle:
    case vaDouble:
    case vaDate:
    case vaCurrency:
      FloatOf(t);
      return;
    case vaString:
    case vaLString:
    case vaUTF8String:
    case vaWString:
      Unread();
      ReadWideString();
      return;
    case vaIdent:
      ReadStr();
      return;
    case vaBinary:
      Unread();
      ReadBinary();
      return;
    case vaSet:
      while (!ReadStr().empty()) {
      }
      return;
    case vaCollection:
      while (!EndOfList()) {
        // An item may be preceded by an integer, which WriteProperty does not produce but
        // ReadCollection accepts as well.
        if (IsIntegerTag(NextValue())) ReadInteger();
        ReadListBegin();
        while (!EndOfList()) {
          ReadStr();
          SkipValue();
        }
        ReadListEnd();
      }
      ReadListEnd();
      return;
    default:
      BadValue();
  }
}

PPropInfo TReader::Lookup(TClass Class, const AnsiString& Name) {
  // The property list of a class is indexed once for each reader and then reused. Names are stored
  // and sought in upper case, so the lookup ignores case; an unknown name gives null.
  auto [it, fresh] = props_.try_emplace(Class);
  if (fresh) {
    for (PPropInfo p : GetPropList(Class)) it->second.emplace(UpperCase(p->Name), p);
  }
  auto hit = it->second.find(UpperCase(Name));
  return hit == it->second.end() ? nullptr : hit->second;
}

// Reads a name and its value. For "Font.Size" the loop moves from Instance to the object held by
// Font, and Size is then looked up in the class of that object. Each part before the last must be
// a class property that already holds an object, since nothing is created on the way.
void TReader::ReadProperty(TObject* Instance, const AnsiString& Owner) {
  const AnsiString name = ReadStr();
  try {
    const std::vector<AnsiString> path = SplitPath(name);
    TObject* obj = Instance;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      PPropInfo p = Lookup(obj->ClassType(), path[i]);
      TObject* next = p != nullptr && p->Kind == tkClass ? p->GetObj(obj) : nullptr;
      if (next == nullptr) throw EReadError("Property " + path[i] + " does not exist");
      obj = next;
    }
    if (auto* strings = dynamic_cast<TStrings*>(obj);
        strings != nullptr && path.size() > 1 && SameText(path.back(), "Strings")) {
      ReadStrings(strings);
      return;
    }
    PPropInfo p = Lookup(obj->ClassType(), path.back());
    if (p == nullptr) throw EReadError("Property " + path.back() + " does not exist");
    ReadPropValue(obj, p);
  } catch (const EReadError& e) {
    // Properties of collection items are read by a nested call, which has already named the
    // failing property. Passing that message on keeps the innermost place and avoids a chain of
    // prefixes.
    if (e.Message().rfind("Error reading ", 0) == 0) throw;
    throw EReadError("Error reading " + Owner + "." + name + ": " + e.Message());
  } catch (const Exception& e) {
    // Errors raised by setters become EReadError too, with the property named.
    throw EReadError("Error reading " + Owner + "." + name + ": " + e.Message());
  }
}

void TReader::ReadPropValue(TObject* Instance, PPropInfo p) {
  // Object properties are exempt because they can be filled in place without a setter, and event
  // properties because their value is skipped.
  if (p->Kind != tkClass && p->Kind != tkMethod && !p->Writable()) {
    throw EReadError("Property " + p->Name + " is read-only");
  }
  const TValueType t = NextValue();
  switch (p->Kind) {
    case tkInteger:
    case tkInt64:
      p->SetOrd(Instance, ReadInteger());
      return;
    case tkEnumeration: {
      int64_t v;
      if (IsIntegerTag(t)) {
        v = ReadInteger();
        // SetOrd receives only values that have a name, whether the stream holds a number or an
        // identifier.
        if (v < 0 || v >= static_cast<int64_t>(p->Names.size())) BadValue();
      } else {
        v = GetEnumValue(p, ReadIdent());
        if (v < 0) BadValue();
      }
      p->SetOrd(Instance, v);
      return;
    }
    case tkSet: {
      if (ReadValue() != vaSet) BadValue();
      int64_t bits = 0;
      for (AnsiString s = ReadStr(); !s.empty(); s = ReadStr()) {
        const int64_t bit = GetEnumValue(p, s);
        if (bit < 0 || bit >= 32) BadValue();
        bits |= int64_t{1} << bit;
      }
      p->SetOrd(Instance, bits);
      return;
    }
    case tkFloat:
      p->SetFloat(Instance, ReadFloat());
      return;
    case tkLString:
      p->SetStr(Instance, ReadString());
      return;
    case tkWString:
      p->SetWStr(Instance, ReadWideString());
      return;
    case tkDynArray:
      p->SetBytes(Instance, ReadBinary());
      return;
    case tkMethod:
      // Event bindings name methods of a form class; this format keeps no method table.
      SkipValue();
      return;
    case tkClass: {
      TObject* obj = p->GetObj(Instance);
      if (t == vaCollection) {
        auto* coll = dynamic_cast<TCollection*>(obj);
        if (coll == nullptr) BadValue();
        ReadCollection(coll);
      } else if (t == vaNil && p->SetObj) {
        ReadValue();
        p->SetObj(Instance, nullptr);
      } else if (t == vaIdent && p->SetObj) {
        // The target may come later in the stream, so only the path is kept here.
        // ReadRootComponent assigns the reference once all components have been read.
        fixups_.push_back({Instance, p, ReadIdent()});
      } else {
        BadValue();
      }
      return;
    }
    default:
      BadValue();
  }
}

void TReader::ReadCollection(TCollection* Collection) {
  DepthGuard guard(depth_, kMaxDepth);
  ReadValue();  // vaCollection
  // The stream replaces the contents: items that were there before are destroyed, not merged.
  Collection->Clear();
  while (!EndOfList()) {
    if (IsIntegerTag(NextValue())) ReadInteger();  // the item's order, not needed to rebuild
    ReadListBegin();
    TCollectionItem* item = Collection->Add();
    while (!EndOfList()) ReadProperty(item, "item");
    ReadListEnd();
  }
  ReadListEnd();
}

void TReader::ReadStrings(TStrings* Strings) {
  ReadListBegin();
  // Starts only after the opening tag has been accepted. From here on every path, including an
  // exception, must reach EndUpdate exactly once.
  Strings->BeginUpdate();
  try {
    Strings->Clear();
    while (!EndOfList()) Strings->Add(ReadString());
    ReadListEnd();
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

void TReader::ReadComponentBody(TComponent* Component) {
  DepthGuard guard(depth_, kMaxDepth);
  // A component can occur more than once, since ReadChild reuses one with the same name. Recording
  // it once keeps BeginLoading and the later Loaded call in pairs.
  if (std::find(loaded_.begin(), loaded_.end(), Component) == loaded_.end()) {
    Component->BeginLoading();
    loaded_.push_back(Component);
  }
  while (!EndOfList()) ReadProperty(Component, Component->Name());
  ReadListEnd();
  while (!EndOfList()) ReadChild(Component);
  ReadListEnd();
}

// Reads one child, reusing a component of that name if Parent already has it; otherwise the class
// is found by name and created with Parent as argument. The prefix is read only to get past it.
void TReader::ReadChild(TComponent* Parent) {
  int32_t childPos;
  ReadPrefix(childPos);
  const AnsiString className = ReadStr();
  const AnsiString name = ReadStr();
  TComponent* child = Parent->FindComponent(name);
  if (child == nullptr) {
    TClass cls = FindClass(className);
    if (!ClassInheritsFrom(cls, ClassOf<TComponent>()) || cls->CreateComponent == nullptr) {
      throw EReadError("Class " + className + " is not a component class");
    }
    child = static_cast<TComponent*>(cls->CreateComponent(Parent));
    try {
      child->SetName(name);
    } catch (const Exception& e) {
      throw EReadError(e.Message());
    }
  }
  ReadComponentBody(child);
}

// Loads a whole tree into Root, or into a new component when Root is null. The order matters:
// names and properties first, then references, then Loaded, so that Loaded sees a tree with its
// links in place. Failures while the tree is loading leave as EReadError.
TComponent* TReader::ReadRootComponent(TComponent* Root) {
  ReadSignature();
  int32_t childPos;
  ReadPrefix(childPos);
  const AnsiString className = ReadStr();
  const AnsiString name = ReadStr();
  // Owns a newly made root until the load succeeds, so it is destroyed if an exception leaves this
  // method. A Root passed in stays with the caller.
  std::unique_ptr<TComponent> created;
  if (Root == nullptr) {
    TClass cls = FindClass(className);
    if (!ClassInheritsFrom(cls, ClassOf<TComponent>()) || cls->CreateComponent == nullptr) {
      throw EReadError("Class " + className + " is not a component class");
    }
    created.reset(static_cast<TComponent*>(cls->CreateComponent(nullptr)));
    Root = created.get();
  }
  root_ = Root;
  auto loaded = [this] {
    for (TComponent* c : loaded_) c->Loaded();
    loaded_.clear();
  };
  try {
    if (!Root->ComponentState().Contains(csDesigning) && !name.empty()) {
      // A name taken in the owner gets a suffix, as a second copy of a component would.
      AnsiString unique = name;
      for (int i = 1; Root->Owner() != nullptr; ++i) {
        TComponent* other = Root->Owner()->FindComponent(unique);
        if (other == nullptr || other == Root) break;
        // If "Panel" is taken, "Panel_1" is tried next, then "Panel_2", until a name is free or
        // belongs to Root itself.
        unique = name + "_" + IntToStr(i);
      }
      Root->SetName(unique);
    }
    ReadComponentBody(Root);
    for (const Fixup& f : fixups_) {
      TComponent* target = nullptr;
      if (SameText(f.Path, Root->Name())) {
        target = Root;
      } else {
        // The path is followed one owner level at a time, starting at the root; a missing part
        // makes target null for the rest of the loop.
        target = Root;
        for (const AnsiString& part : SplitPath(f.Path)) {
          target = target != nullptr ? target->FindComponent(part) : nullptr;
        }
      }
      // The setter is called only when the target is of the class the property declares. An
      // unresolved or unsuitable reference is passed over without an error.
      if (target != nullptr && target->InheritsFrom(f.Prop->PropClass)) {
        f.Prop->SetObj(f.Instance, target);
      }
    }
    fixups_.clear();
  } catch (const EReadError&) {
    try {
      // Components for which loading was begun get their Loaded call even after a failure. A new
      // root still exists here, because created is destroyed only when the method is left.
      loaded();
    } catch (...) {
      // The read error is what the caller needs to see.
    }
    throw;
  } catch (const Exception& e) {
    try {
      loaded();
    } catch (...) {
    }
    throw EReadError(e.Message());
  }
  // Outside the try block, so an exception from Loaded itself reaches the caller unchanged.
  loaded();
  FinishReading();
  // Hands a new root over to the caller, who then owns it.
  return created != nullptr ? created.release() : Root;
}

void WriteComponent(TStream* Stream, TComponent* Component) {
  TWriter writer(Stream);
  writer.WriteRootComponent(Component);
}

// With a null Instance the result is a new component. If loading fails, the reader's destructor
// still tries to move the stream back over bytes it buffered but did not use.
TComponent* ReadComponent(TStream* Stream, TComponent* Instance) {
  TReader reader(Stream);
  return reader.ReadRootComponent(Instance);
}

}  // namespace zuv::rtl
