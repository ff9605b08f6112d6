/*
 * Builds text for database access and asks the machine about SQL Server installations. Each value
 * of a connection string goes through Quoted, which leaves it alone unless NeedsQuotes finds
 * something that would break the key=value list. AddSqlShell puts its alias through ValidAlias
 * before joining it to the query. The public functions share no state and depend on no order of
 * calls.
 */
#include "zuvedazaro/system/database.h"

#include <string>

#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/platform/win/system/ole.h"

namespace zuv::kelfunction {

namespace {

bool NeedsQuotes(const AnsiString& Value) {
  if (Value.empty()) return false;
  // The empty value has already returned, so front() and back() are valid here. Unquoted, an outer
  // blank would be trimmed and a leading single quote would be taken as an opening delimiter.
  if (Value.front() == '\'' || Value.front() == ' ' || Value.back() == ' ') return true;
  for (const char c : Value) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the b < 0x20 test; the
    // cast keeps them out of the control range.
    const auto b = static_cast<unsigned char>(c);
    if (c == ';' || c == '"' || c == '=' || b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

AnsiString Quoted(const AnsiString& Value) {
  if (!NeedsQuotes(Value)) return Value;
  AnsiString out = "\"";
  for (const char c : Value) {
    out += c;
    // Doubling keeps an inner quote from ending the value: a"b comes out as "a""b".
    if (c == '"') out += '"';
  }
  return out + "\"";
}

bool IdentifierStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IdentifierChar(char C) { return IdentifierStart(C) || (C >= '0' && C <= '9'); }

// A delimited name: at least one byte between Open and Close, none of them Close or a control
// byte.
bool Delimited(std::string_view Name, char Open, char Close) {
  // The size test comes first because a lone double quote would match both Open and Close; it also
  // rejects the empty name [].
  if (Name.size() < 3 || Name.front() != Open || Name.back() != Close) return false;
  for (const char c : Name.substr(1, Name.size() - 2)) {
    const auto b = static_cast<unsigned char>(c);
    if (c == Close || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

bool ValidAlias(const AnsiString& Alias) {
  if (Alias.empty()) return true;
  if (Alias.size() < 2 || Alias[0] != ' ') return false;
  // The size check above leaves at least one character after the blank, so name[0] exists. " t1"
  // passes as t1, while " 1t" fails on its first character.
  const std::string_view name = std::string_view(Alias).substr(1);
  if (Delimited(name, '[', ']') || Delimited(name, '"', '"')) return true;
  if (!IdentifierStart(name[0])) return false;
  for (const char c : name) {
    if (!IdentifierChar(c)) return false;
  }
  return true;
}

}  // namespace

AnsiString GetAdoConnStr(const AnsiString& Server, const AnsiString& Database,
                         const AnsiString& UserID, const AnsiString& Password, int32_t Kind) {
  AnsiString text;
  if (Kind == 0) text = "Provider=SQLOLEDB.1;";
  if (Kind == 1) text = "Provider=OraOLEDB.Oracle.1;";
  text += "Password=" + Quoted(Password);
  text += ";Persist Security Info=False;User ID=" + Quoted(UserID);
  text += ";Initial Catalog=" + Quoted(Database);
  text += ";Data Source=" + Quoted(Server);
  return text;
}

AnsiString AddSqlShell(const AnsiString& SQL, const AnsiString& Alias, bool WithWhere) {
  if (!ValidAlias(Alias)) return AnsiString();
  AnsiString text = "select * from (" + SQL + ")" + Alias;
  // The always-true condition lets a caller append further ones with a plain " and ...".
  if (WithWhere) text += " where 1=1";
  return text;
}

void GetSQLServerList(rtl::TStrings* List) {
  if (List == nullptr) return;
  List->Clear();
  const win::OleVariant application = win::CreateOleObject("SQLDMO.Application");
  const win::OleVariant names = application.Call("ListAvailableSQLServers");
  const int32_t count = names.Get("Count").Value().AsInteger();
  for (int32_t i = 1; i <= count; ++i) {
    List->Add(names.Call("Item", {rtl::Variant(i)}).Value().AsString());
  }
}

AnsiString GetLocalSQLDataPath() {
  win::HKEY key = 0;
  if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\MSSQLServer\\Setup\\", 0,
                         win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS) {
    return AnsiString();
  }
  std::string root;
  const win::LSTATUS rc = win::RegQueryStringValue(key, "SQLDataRoot", root);
  // The key is closed before the result is examined, so the early return below doesn't leak it.
  win::RegCloseKey(key);
  if (rc != win::ERROR_SUCCESS || root.empty()) return AnsiString();
  return root + "\\Data\\";
}

}  // namespace zuv::kelfunction
