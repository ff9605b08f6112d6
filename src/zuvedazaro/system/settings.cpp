/*
 * Gives one-call access to registry values and INI entries over TRegistry and TIniFile, keeping no
 * state between calls. Registry work runs as a lambda inside WithRegistry, which supplies a new
 * registry object and turns an exception into a fallback result. The INI value readers go through
 * WithIniFile, which returns the default before opening a missing file but catches nothing, while
 * WriteINI and IsSectionExists use TIniFile directly. Both writers sort a variant with KindOf, so
 * they agree on what counts as ordinal, float or text.
 */
#include "zuvedazaro/system/settings.h"

#include "zuvedazaro/platform/rtl/floattext.h"
#include "zuvedazaro/platform/rtl/inifiles.h"
#include "zuvedazaro/platform/rtl/registry.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/registry/profile.h"

namespace zuv::kelfunction {

using rtl::TRegistry;

namespace {

enum class ValueKind { Ordinal, Float, Text };

ValueKind KindOf(const rtl::Variant& Value) {
  if (rtl::VarIsOrdinal(Value)) return ValueKind::Ordinal;
  return rtl::VarIsFloat(Value) ? ValueKind::Float : ValueKind::Text;
}

// Runs Body on a registry object rooted at Root; any error gives Fallback.
template <class T, class F>
T WithRegistry(win::HKEY Root, T Fallback, F&& Body) {
  // T is deduced from Fallback, so that argument sets the return type; this is why callers spell
  // out int32_t{0} and AnsiString(). SetRootKey is inside the try as well, so its errors also give
  // Fallback.
  try {
    TRegistry reg;
    reg.SetRootKey(Root);
    return Body(reg);
  } catch (...) {
    return Fallback;
  }
}

// Reads through TIniFile, or Default when the file the profile functions use is missing.
template <class T, class F>
T WithIniFile(const AnsiString& FileName, T Default, F&& Body) {
  if (!win::ProfileFileExists(FileName)) return Default;
  rtl::TIniFile ini(FileName);
  return Body(ini);
}

}  // namespace

bool WriteReg(win::HKEY Root, const AnsiString& Key, const AnsiString& Name,
              const rtl::Variant& Value) {
  return WithRegistry(Root, false, [&](TRegistry& reg) {
    // The conversion comes first, so that a value that does not convert writes nothing.
    const ValueKind kind = KindOf(Value);
    // These hold the converted value until the key is open. Example: an ordinal of 3000000000 is
    // above 2147483647, so AsInteger raises, WithRegistry returns false, and OpenKey, which would
    // create the key, is not reached.
    int32_t ordinal = 0;
    double number = 0;
    AnsiString text;
    if (kind == ValueKind::Ordinal) {
      ordinal = Value.AsInteger();  // raises outside the 32-bit range
    } else if (kind == ValueKind::Float) {
      number = Value.AsDouble();
    } else {
      text = Value.AsString();
    }
    if (!reg.OpenKey(Key, true)) return false;
    if (kind == ValueKind::Ordinal) {
      reg.WriteInteger(Name, ordinal);
    } else if (kind == ValueKind::Float) {
      reg.WriteFloat(Name, number);
    } else {
      reg.WriteString(Name, text);
    }
    reg.CloseKey();
    return true;
  });
}

AnsiString ReadRegString(win::HKEY Root, const AnsiString& Key, const AnsiString& Name) {
  return WithRegistry(Root, AnsiString(), [&](TRegistry& reg) {
    return reg.OpenKeyReadOnly(Key) ? reg.ReadString(Name) : AnsiString();
  });
}

int32_t ReadRegInteger(win::HKEY Root, const AnsiString& Key, const AnsiString& Name) {
  return WithRegistry(Root, int32_t{0}, [&](TRegistry& reg) {
    return reg.OpenKeyReadOnly(Key) ? reg.ReadInteger(Name) : 0;
  });
}

double ReadRegFloat(win::HKEY Root, const AnsiString& Key, const AnsiString& Name) {
  return WithRegistry(Root, 0.0, [&](TRegistry& reg) {
    return reg.OpenKeyReadOnly(Key) ? reg.ReadFloat(Name) : 0.0;
  });
}

bool ReadRegBoolean(win::HKEY Root, const AnsiString& Key, const AnsiString& Name) {
  // A missing or unreadable value arrives as 0 and so gives false; any other number, 2 or -1
  // included, gives true.
  return ReadRegInteger(Root, Key, Name) != 0;
}

bool IsKeyExists(win::HKEY Root, const AnsiString& Key) {
  return WithRegistry(Root, false, [&](TRegistry& reg) { return reg.OpenKeyReadOnly(Key); });
}

bool IsValueExists(win::HKEY Root, const AnsiString& Key, const AnsiString& Name) {
  if (!IsKeyExists(Root, Key)) return false;
  return WithRegistry(Root, false, [&](TRegistry& reg) {
    // Passing false keeps a mere question about a value from creating the key, should it vanish
    // after the read-only probe above.
    return reg.OpenKey(Key, false) && reg.ValueExists(Name);
  });
}

void ReadRegNames(win::HKEY Root, const AnsiString& Key, rtl::TStrings* Names) {
  if (Names == nullptr) return;
  WithRegistry(Root, false, [&](TRegistry& reg) {
    // Clearing comes before the open, so a missing key gives an empty list and not the names of an
    // earlier call. The bool result only satisfies WithRegistry and is dropped.
    Names->Clear();
    if (reg.OpenKeyReadOnly(Key)) reg.GetValueNames(Names);
    return true;
  });
}

bool DeleteRegKey(win::HKEY Root, const AnsiString& Key) {
  if (TRegistry::IsEmptyPath(Key)) return false;
  return WithRegistry(Root, false, [&](TRegistry& reg) {
    // A missing key counts as success, which lets UnRegNewIEButton be repeated for the same GUID.
    if (!reg.KeyExists(Key)) return true;
    return reg.DeleteKey(Key);
  });
}

bool DeleteRegName(win::HKEY Root, const AnsiString& Key, const AnsiString& Name) {
  return WithRegistry(
      Root, false, [&](TRegistry& reg) { return reg.OpenKey(Key, true) && reg.DeleteValue(Name); });
}

bool WriteINI(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Ident,
              const rtl::Variant& Value) {
  // Nothing is caught here: an exception from the conversion or the write goes to the caller, so
  // the function either returns true or raises.
  rtl::TIniFile ini(FileName);
  switch (KindOf(Value)) {
    case ValueKind::Ordinal:
      // The exact decimal text: a 64-bit or unsigned value is kept whole.
      ini.WriteString(Section, Ident, rtl::IntToStr(Value.AsInt64()));
      break;
    case ValueKind::Float:
      ini.WriteFloat(Section, Ident, Value.AsDouble());
      break;
    case ValueKind::Text:
      ini.WriteString(Section, Ident, Value.AsString());
      break;
  }
  return true;
}

AnsiString ReadINIString(const AnsiString& FileName, const AnsiString& Section,
                         const AnsiString& Ident, const AnsiString& Default) {
  // Default serves twice: WithIniFile returns it for a missing file, and ReadString for a missing
  // key. The other typed readers follow the same pattern.
  return WithIniFile(FileName, Default,
                     [&](rtl::TIniFile& ini) { return ini.ReadString(Section, Ident, Default); });
}

int32_t ReadINIInteger(const AnsiString& FileName, const AnsiString& Section,
                       const AnsiString& Ident, int32_t Default) {
  return WithIniFile(FileName, Default,
                     [&](rtl::TIniFile& ini) { return ini.ReadInteger(Section, Ident, Default); });
}

double ReadINIFloat(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Ident,
                    double Default) {
  return WithIniFile(FileName, Default,
                     [&](rtl::TIniFile& ini) { return ini.ReadFloat(Section, Ident, Default); });
}

bool ReadINIBoolean(const AnsiString& FileName, const AnsiString& Section, const AnsiString& Ident,
                    bool Default) {
  return WithIniFile(FileName, Default,
                     [&](rtl::TIniFile& ini) { return ini.ReadBool(Section, Ident, Default); });
}

bool IsSectionExists(const AnsiString& FileName, const AnsiString& Section) {
  rtl::TIniFile ini(FileName);
  return ini.SectionExists(Section);
}

}  // namespace zuv::kelfunction
