// Database connection helpers: OLE DB connection strings for SQL Server and Oracle, a query
// wrapped as a derived table, the SQL Server instances on the network (through the
// "SQLDMO.Application" automation object) and the data folder of a local SQL Server.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// "Provider=SQLOLEDB.1;" (Kind 0), "Provider=OraOLEDB.Oracle.1;" (Kind 1) or nothing, then
// "Password=P;Persist Security Info=False;User ID=U;Initial Catalog=D;Data Source=S". A value
// that starts with a single quote, holds ";", a double quote, "=" or a control character, or
// begins or ends with a blank, is put in double quotes with inner double quotes doubled, so no
// value can add or change a property. The password is never kept readable after connecting.
AnsiString GetAdoConnStr(const AnsiString& Server, const AnsiString& Database,
                         const AnsiString& UserID, const AnsiString& Password, int32_t Kind);
// "select * from (SQL)Alias", with " where 1=1" when WithWhere. Alias is "" or one blank and
// an identifier: [A-Za-z_][A-Za-z0-9_]*, a [bracketed] or a "double-quoted" name; any other
// Alias gives "". SQL is the caller's query and is used as it is.
AnsiString AddSqlShell(const AnsiString& SQL, const AnsiString& Alias, bool WithWhere);
// Clears List and adds the SQL Server instances that "SQLDMO.Application" lists
// (ListAvailableSQLServers, then Item(1) to Item(Count)). Errors of the automation layer (no
// provider, an uninitialised thread, a network failure) are raised; List keeps what was added
// before.
void GetSQLServerList(rtl::TStrings* List);
// The "SQLDataRoot" value of HKEY_LOCAL_MACHINE\Software\Microsoft\MSSQLServer\Setup followed
// by "\Data\". The key is opened with full access, so without administrative rights the
// result is ""; also "" when the key or the value is missing or the value is empty.
AnsiString GetLocalSQLDataPath();

}  // namespace zuv::kelfunction
