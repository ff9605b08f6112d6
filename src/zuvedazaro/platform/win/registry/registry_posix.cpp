#include "zuvedazaro/platform/win/registry/registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/registry/registry_rules.h"
#include "zuvedazaro/platform/win/shell/shell.h"

namespace zuv::win {

using namespace registry_rules;

namespace {

// ---------------------------------------------------------------------------------------
// Failures inside the store travel as RegError and become the call's result at the boundary.

struct RegError {
  DWORD Code;
};

[[noreturn]] void Fail(DWORD Code) { throw RegError{Code}; }

// The Win32 code for an SQLite result.
DWORD FromSqlite(int Rc) {
  switch (Rc & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_SCHEMA:
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_TOOBIG:
      return ERROR_INVALID_PARAMETER;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

void Check(int Rc) {
  if (Rc != SQLITE_OK && Rc != SQLITE_ROW && Rc != SQLITE_DONE) Fail(FromSqlite(Rc));
}

// ---------------------------------------------------------------------------------------
// A connection with its prepared statements, kept for the connection's life. Statements are
// keyed by their SQL text (string literals of this file) and only ever bound, never built.

class Database {
 public:
  explicit Database(sqlite3* Db) : db_(Db) {}
  ~Database() {
    for (auto& entry : statements_) sqlite3_finalize(entry.second);
    sqlite3_close_v2(db_);
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* Handle() const { return db_; }
  sqlite3_stmt* Prepare(const char* Sql) {
    const auto it = statements_.find(Sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v3(db_, Sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr));
    statements_.emplace(Sql, stmt);
    return stmt;
  }
  void Exec(const char* Sql) { Check(sqlite3_exec(db_, Sql, nullptr, nullptr, nullptr)); }

 private:
  sqlite3* db_;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// One use of a prepared statement: binds, steps, and resets it when done.
class Stmt {
 public:
  Stmt(Database& Db, const char* Sql) : stmt_(Db.Prepare(Sql)) {}
  ~Stmt() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& Int(int Index, int64_t Value) {
    Check(sqlite3_bind_int64(stmt_, Index, Value));
    return *this;
  }
  Stmt& Bytes(int Index, std::string_view Value) {
    // A zero-length blob, never NULL, so that empty names and data compare as equal.
    Check(sqlite3_bind_blob64(stmt_, Index, Value.empty() ? "" : Value.data(), Value.size(),
                              SQLITE_TRANSIENT));
    return *this;
  }
  // True while a row is there.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(FromSqlite(rc));
  }
  void Run() { Step(); }
  int64_t ColInt(int Col) const { return sqlite3_column_int64(stmt_, Col); }
  bool ColNull(int Col) const { return sqlite3_column_type(stmt_, Col) == SQLITE_NULL; }
  std::string_view ColBytes(int Col) const {
    const void* p = sqlite3_column_blob(stmt_, Col);
    const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, Col));
    return p == nullptr ? std::string_view() : std::string_view(static_cast<const char*>(p), n);
  }

 private:
  sqlite3_stmt* stmt_;
};

// ---------------------------------------------------------------------------------------
// Hives: one database each, opened on first use and shared by every key handle into it.

enum class HiveKind { User, Machine };

// The fixed ids of the hive roots.
constexpr int64_t kUserRoot = 1;     // HKEY_CURRENT_USER in the user database
constexpr int64_t kMachineRoot = 1;  // HKEY_LOCAL_MACHINE in the machine database
constexpr int64_t kUsersRoot = 2;    // HKEY_USERS in the machine database
constexpr int kSchemaVersion = 1;

struct Hive {
  std::mutex Lock;  // one operation at a time on the connection
  std::unique_ptr<Database> Db;
  bool Writable = false;
  uint64_t LocalWrites = 0;  // counts this connection's commits (for enumeration cursors)
};

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id      INTEGER PRIMARY KEY AUTOINCREMENT,
  parent  INTEGER,
  name    BLOB NOT NULL,
  fold    BLOB NOT NULL,
  class   BLOB NOT NULL DEFAULT x'',
  written INTEGER NOT NULL,
  UNIQUE(parent, fold));
CREATE TABLE IF NOT EXISTS vals(
  seq  INTEGER PRIMARY KEY AUTOINCREMENT,
  key  INTEGER NOT NULL,
  name BLOB NOT NULL,
  fold BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key, fold));
CREATE INDEX IF NOT EXISTS vals_order ON vals(key, seq);
)sql";

uint64_t Now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return FileTimeValue(UnixToFileTime(ns / 1000000000, ns % 1000000000));
}

std::string Fold(std::string_view Name) { return rtl::UpperCase(Name); }

void AddRoot(Database& Db, int64_t Id, std::string_view Name) {
  Stmt(Db,
       "INSERT OR IGNORE INTO keys(id, parent, name, fold, written) VALUES(?1, NULL, ?2, ?2, ?3)")
      .Int(1, Id)
      .Bytes(2, Name)
      .Int(3, static_cast<int64_t>(Now()))
      .Run();
}

// Creates the tables and roots of a new database (in one transaction, so that two processes
// creating it at once agree).
void InitSchema(Database& Db, HiveKind Kind) {
  Db.Exec("BEGIN IMMEDIATE");
  try {
    Db.Exec(kSchema);
    if (Kind == HiveKind::User) {
      AddRoot(Db, kUserRoot, "HKEY_CURRENT_USER");
    } else {
      AddRoot(Db, kMachineRoot, "HKEY_LOCAL_MACHINE");
      AddRoot(Db, kUsersRoot, "HKEY_USERS");
    }
    Db.Exec("PRAGMA user_version = 1");
    Db.Exec("COMMIT");
  } catch (...) {
    sqlite3_exec(Db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

int UserVersion(Database& Db) {
  Stmt s(Db, "PRAGMA user_version");
  return s.Step() ? static_cast<int>(s.ColInt(0)) : 0;
}

bool CanWrite(const std::string& Path) {
  return ::faccessat(AT_FDCWD, Path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Makes Folder (and its parents); the last level gets Mode when this call made it.
bool MakeFolder(const std::filesystem::path& Folder, mode_t Mode) {
  std::error_code ec;
  if (std::filesystem::is_directory(Folder, ec)) return true;
  if (Folder.has_parent_path() && Folder.parent_path() != Folder) {
    std::filesystem::create_directories(Folder.parent_path(), ec);
  }
  if (::mkdir(Folder.c_str(), Mode) == 0) {
    ::chmod(Folder.c_str(), Mode);  // whatever the umask took away
    return true;
  }
  return std::filesystem::is_directory(Folder, ec);
}

// Creates an empty database file with exactly Mode when it does not exist yet.
bool MakeFile(const std::string& Path, mode_t Mode) {
  const int fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
  if (fd >= 0) {
    ::fchmod(fd, Mode);
    ::close(fd);
    return true;
  }
  return errno == EEXIST;
}

std::unique_ptr<Database> OpenDb(const std::string& Path, bool Write) {
  sqlite3* db = nullptr;
  const int flags = (Write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX |
                    SQLITE_OPEN_PRIVATECACHE;
  const int rc = sqlite3_open_v2(Path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  auto out = std::make_unique<Database>(db);
  sqlite3_busy_timeout(db, 10000);
  sqlite3_extended_result_codes(db, 0);
  return out;
}

// Opens the hive's database at Path. A database that cannot be opened (or read) leaves the
// hive without one: an empty hive that cannot be written.
std::shared_ptr<Hive> OpenHive(HiveKind Kind, const std::string& Path, bool MayWrite) {
  auto hive = std::make_shared<Hive>();
  const std::filesystem::path file(Path);
  const std::filesystem::path folder = file.parent_path();
  const bool user = Kind == HiveKind::User;
  bool write = false;
  if (MayWrite && MakeFolder(folder, user ? 0700 : 0755) && MakeFile(Path, user ? 0600 : 0644)) {
    // A rollback journal is made beside the file, so the folder must be writable too.
    write = CanWrite(Path) && CanWrite(folder.string());
  }
  try {
    if (write) {
      hive->Db = OpenDb(Path, true);
      if (hive->Db) {
        hive->Db->Exec(user ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
        if (!user) hive->Db->Exec("PRAGMA synchronous=FULL");
        if (UserVersion(*hive->Db) < kSchemaVersion) InitSchema(*hive->Db, Kind);
        hive->Writable = true;
        return hive;
      }
    }
    hive->Db = OpenDb(Path, false);
    if (hive->Db && UserVersion(*hive->Db) < kSchemaVersion) hive->Db.reset();
  } catch (const RegError&) {
    hive->Db.reset();
    hive->Writable = false;
  }
  return hive;
}

// ---------------------------------------------------------------------------------------
// Settings and the open hives.

struct State {
  std::mutex Lock;
  bool Loaded = false;
  RegistrySettings Settings;
  std::string ConfigHome;  // XDG_CONFIG_HOME or ~/.config
  std::shared_ptr<Hive> User, Machine;
};

State& TheState() {
  static State* state = new State();  // outlives static destructors of users
  return *state;
}

std::string Env(const char* Name) {
  const char* v = std::getenv(Name);
  return v != nullptr ? v : "";
}

void LoadFromEnvironment(State& S) {
  S.Settings = RegistrySettings{};
  S.Settings.Dir = Env("ZUV_REGISTRY_DIR");
  S.Settings.MachineDb = Env("ZUV_MACHINE_REGISTRY");
  const std::string admin = Env("ZUV_ADMIN");
  if (admin == "0" || admin == "false" || admin == "no") S.Settings.Admin = false;
  if (admin == "1" || admin == "true" || admin == "yes") S.Settings.Admin = true;
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') {
    const std::string home = Env("HOME");
    config = (home.empty() ? std::string(".") : home) + "/.config";
  }
  S.ConfigHome = config;
  S.User.reset();
  S.Machine.reset();
  S.Loaded = true;
}

State& Loaded() {
  State& s = TheState();
  if (!s.Loaded) LoadFromEnvironment(s);
  return s;
}

std::string UserPath(const State& S) {
  if (!S.Settings.Dir.empty()) return S.Settings.Dir + "/user.db";
  return S.ConfigHome + "/zuvedazaro/registry/user.db";
}

std::string MachinePath(const State& S) {
  if (!S.Settings.MachineDb.empty()) return S.Settings.MachineDb;
  if (!S.Settings.Dir.empty()) return S.Settings.Dir + "/machine.db";
  return "/var/lib/zuvedazaro/registry/machine.db";
}

// The hive of Kind. A hive without a database is not kept, so that a database made later
// (by another process) is found.
std::shared_ptr<Hive> GetHive(HiveKind Kind) {
  State& s = TheState();
  std::unique_lock<std::mutex> guard(s.Lock);
  if (!s.Loaded) LoadFromEnvironment(s);
  std::shared_ptr<Hive>& slot = Kind == HiveKind::User ? s.User : s.Machine;
  if (slot) return slot;
  const bool mayWrite = Kind == HiveKind::User || s.Settings.Admin.value_or(true);
  // A user hive that this call creates gets the shell's folders once it is in place.
  const bool fresh = Kind == HiveKind::User && !std::filesystem::exists(UserPath(s));
  auto hive = OpenHive(Kind, Kind == HiveKind::User ? UserPath(s) : MachinePath(s), mayWrite);
  if (hive->Db) slot = hive;
  guard.unlock();
  if (fresh && hive->Db) SeedUserShellFolders();
  return hive;
}

// ---------------------------------------------------------------------------------------
// Transactions: writes take the write lock at the start (BEGIN IMMEDIATE), so two writers
// queue behind the busy timeout instead of failing halfway.

class Txn {
 public:
  Txn(Hive& H, bool Write) : hive_(H), write_(Write) {
    hive_.Db->Exec(Write ? "BEGIN IMMEDIATE" : "BEGIN");
  }
  ~Txn() {
    if (!done_) sqlite3_exec(hive_.Db->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Txn(const Txn&) = delete;
  Txn& operator=(const Txn&) = delete;
  void Commit() {
    hive_.Db->Exec("COMMIT");
    done_ = true;
    if (write_) ++hive_.LocalWrites;
  }

 private:
  Hive& hive_;
  bool write_;
  bool done_ = false;
};

// ---------------------------------------------------------------------------------------
// Key handles.

// Where an enumeration stopped, so that the next index continues from there instead of
// counting from the start; valid while nothing in the database changed.
struct EnumCursor {
  bool Valid = false;
  DWORD Index = 0;
  std::string After;     // keys: the fold of the last name given
  int64_t AfterSeq = 0;  // values: the order number of the last value given
  uint64_t LocalWrites = 0;
  int64_t DataVersion = 0;
};

class RegKeyObject : public KernelObject {
 public:
  RegKeyObject(std::shared_ptr<Hive> H, int64_t Id, REGSAM Access)
      : HiveRef(std::move(H)), KeyId(Id), Access(Access) {}
  std::shared_ptr<Hive> HiveRef;
  int64_t KeyId;
  REGSAM Access;
  EnumCursor Keys, Values;  // guarded by the hive's lock
};

const char* const kClassesPath[] = {"Software", "Classes"};

// What a key handle stands for during one call.
struct Target {
  std::shared_ptr<Hive> H;
  int64_t Root = 0;                     // the key, or the root below which Prefix leads to it
  const char* const* Prefix = nullptr;  // HKEY_CLASSES_ROOT: the path Software\Classes
  std::size_t PrefixLen = 0;
  REGSAM Access = 0;
  RegKeyObject* Object = nullptr;  // null for a predefined key
};

constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

DWORD Resolve(HKEY Key, Target& Out) {
  HKEY canonical = 0;
  if (Predefined(Key, canonical)) {
    Out.Access = KEY_ALL_ACCESS;
    if (canonical == HKEY_CURRENT_USER) {
      Out.H = GetHive(HiveKind::User);
      Out.Root = kUserRoot;
    } else {
      Out.H = GetHive(HiveKind::Machine);
      Out.Root = canonical == HKEY_USERS ? kUsersRoot : kMachineRoot;
      if (canonical == HKEY_CLASSES_ROOT) {
        Out.Prefix = kClassesPath;
        Out.PrefixLen = 2;
      }
    }
    return ERROR_SUCCESS;
  }
  const DWORD saved = GetLastError();  // the registry calls leave the last error alone
  auto object = LookupHandleAs<RegKeyObject>(Key);
  SetLastError(saved);
  if (!object) return ERROR_INVALID_HANDLE;
  Out.H = object->HiveRef;
  Out.Root = object->KeyId;
  Out.Access = object->Access;
  Out.Object = object.get();
  // The handle table keeps the object alive; the call holds it through its handle's entry.
  return ERROR_SUCCESS;
}

// The rights asked for, with the generic rights mapped and MAXIMUM_ALLOWED answered.
REGSAM Granted(REGSAM Desired, bool Writable) {
  REGSAM sam = Desired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY | GENERIC_ALL | GENERIC_READ |
                           GENERIC_WRITE | GENERIC_EXECUTE | MAXIMUM_ALLOWED);
  if (Desired & GENERIC_READ) sam |= KEY_READ;
  if (Desired & GENERIC_WRITE) sam |= KEY_WRITE;
  if (Desired & GENERIC_EXECUTE) sam |= KEY_EXECUTE;
  if (Desired & GENERIC_ALL) sam |= KEY_ALL_ACCESS;
  if (Desired & MAXIMUM_ALLOWED) sam |= Writable ? KEY_ALL_ACCESS : KEY_READ;
  return sam;
}

// Fails unless the target holds Right (and, for a write right, the hive can be written).
void Need(const Target& T, REGSAM Right) {
  if ((T.Access & Right) != Right) Fail(ERROR_ACCESS_DENIED);
  if ((Right & kWriteRights) != 0 && !T.H->Writable) Fail(ERROR_ACCESS_DENIED);
}

// ---------------------------------------------------------------------------------------
// Key paths.

std::optional<int64_t> FindChild(Database& Db, int64_t Parent, std::string_view Name) {
  Stmt s(Db, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
  s.Int(1, Parent).Bytes(2, Fold(Name));
  if (!s.Step()) return std::nullopt;
  return s.ColInt(0);
}

bool KeyExists(Database& Db, int64_t Id) {
  Stmt s(Db, "SELECT 1 FROM keys WHERE id = ?1");
  return s.Int(1, Id).Step();
}

void Touch(Database& Db, int64_t Id) {
  Stmt(Db, "UPDATE keys SET written = ?2 WHERE id = ?1")
      .Int(1, Id)
      .Int(2, static_cast<int64_t>(Now()))
      .Run();
}

int64_t AddChild(Database& Db, int64_t Parent, std::string_view Name, std::string_view Class) {
  Stmt(Db, "INSERT INTO keys(parent, name, fold, class, written) VALUES(?1, ?2, ?3, ?4, ?5)")
      .Int(1, Parent)
      .Bytes(2, Name)
      .Bytes(3, Fold(Name))
      .Bytes(4, Class)
      .Int(5, static_cast<int64_t>(Now()))
      .Run();
  Touch(Db, Parent);
  return sqlite3_last_insert_rowid(Db.Handle());
}

// The key the target stands for: nothing when it does not exist (a deleted key fails with
// ERROR_KEY_DELETED). With Create, the missing levels of HKEY_CLASSES_ROOT's path are made.
std::optional<int64_t> BaseKey(const Target& T, bool Create) {
  Database& db = *T.H->Db;
  if (T.Object != nullptr && !KeyExists(db, T.Root)) Fail(ERROR_KEY_DELETED);
  int64_t id = T.Root;
  for (std::size_t i = 0; i < T.PrefixLen; ++i) {
    const auto child = FindChild(db, id, T.Prefix[i]);
    if (child) {
      id = *child;
    } else if (Create) {
      id = AddChild(db, id, T.Prefix[i], {});
    } else {
      return std::nullopt;
    }
  }
  return id;
}

// Walks Parts down from Base; nothing when a level is missing.
std::optional<int64_t> Walk(Database& Db, int64_t Base,
                            const std::vector<std::string_view>& Parts) {
  int64_t id = Base;
  for (const std::string_view part : Parts) {
    const auto child = FindChild(Db, id, part);
    if (!child) return std::nullopt;
    id = *child;
  }
  return id;
}

// ---------------------------------------------------------------------------------------
// Values.

struct Value {
  DWORD Type = REG_NONE;
  std::string Data;
};

std::optional<Value> GetValue(Database& Db, int64_t Key, std::string_view Name) {
  Stmt s(Db, "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
  s.Int(1, Key).Bytes(2, Fold(Name));
  if (!s.Step()) return std::nullopt;
  return Value{static_cast<DWORD>(s.ColInt(0)), std::string(s.ColBytes(1))};
}

int64_t DataVersion(Database& Db) {
  Stmt s(Db, "PRAGMA data_version");
  return s.Step() ? s.ColInt(0) : 0;
}

// True when Cursor stopped right before Index and nothing changed since.
bool Continues(const EnumCursor& Cursor, DWORD Index, const Hive& H, int64_t Version) {
  return Cursor.Valid && Index == Cursor.Index + 1 && Cursor.LocalWrites == H.LocalWrites &&
         Cursor.DataVersion == Version;
}

// ---------------------------------------------------------------------------------------
// The calls' frame: resolves the handle, locks the hive and turns failures into codes.

template <class F>
LSTATUS WithKey(HKEY Key, F&& Body) {
  Target t;
  if (const DWORD rc = Resolve(Key, t); rc != ERROR_SUCCESS) return static_cast<LSTATUS>(rc);
  try {
    std::lock_guard<std::mutex> guard(t.H->Lock);
    return static_cast<LSTATUS>(Body(t));
  } catch (const RegError& e) {
    return static_cast<LSTATUS>(e.Code);
  } catch (const std::bad_alloc&) {
    return static_cast<LSTATUS>(ERROR_NOT_ENOUGH_MEMORY);
  }
}

HKEY NewHandle(const Target& T, int64_t Id, REGSAM Access) {
  return AddHandle(std::make_shared<RegKeyObject>(T.H, Id, Access));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Settings.

void SetRegistrySettings(const RegistrySettings& Settings) {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.Lock);
  if (!s.Loaded) LoadFromEnvironment(s);
  s.Settings = Settings;
  s.User.reset();
  s.Machine.reset();
}

void ReloadRegistrySettings() {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.Lock);
  LoadFromEnvironment(s);
}

std::string UserRegistryPath() {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.Lock);
  return UserPath(Loaded());
}

std::string MachineRegistryPath() {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.Lock);
  return MachinePath(Loaded());
}

bool MachineRegistryWritable() { return GetHive(HiveKind::Machine)->Writable; }

// ---------------------------------------------------------------------------------------
// Keys.

LSTATUS RegOpenKeyExA(HKEY hKey, const char* lpSubKey, DWORD ulOptions, REGSAM samDesired,
                      PHKEY phkResult) {
  if (phkResult == nullptr || (ulOptions & ~REG_OPTION_OPEN_LINK) != 0) {
    return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  }
  std::vector<std::string_view> parts;
  if (const DWORD rc = SplitPath(lpSubKey, parts); rc != ERROR_SUCCESS) {
    return static_cast<LSTATUS>(rc);
  }
  return WithKey(hKey, [&](Target& t) -> DWORD {
    const REGSAM access = Granted(samDesired, t.H->Writable);
    // A key that exists but may not be written is refused; a missing one is reported missing.
    const bool denied = (access & kWriteRights) != 0 && !t.H->Writable;
    HKEY canonical = 0;
    if (parts.empty() && Predefined(hKey, canonical)) {
      if (denied) return ERROR_ACCESS_DENIED;
      *phkResult = canonical;
      return ERROR_SUCCESS;
    }
    if (!t.H->Db) return ERROR_FILE_NOT_FOUND;
    Txn txn(*t.H, false);
    const auto base = BaseKey(t, false);
    if (!base) return ERROR_FILE_NOT_FOUND;
    const auto id = Walk(*t.H->Db, *base, parts);
    if (!id) return ERROR_FILE_NOT_FOUND;
    txn.Commit();
    if (denied) return ERROR_ACCESS_DENIED;
    *phkResult = NewHandle(t, *id, access);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegCreateKeyExA(HKEY hKey, const char* lpSubKey, DWORD Reserved, char* lpClass,
                        DWORD dwOptions, REGSAM samDesired, const void* lpSecurityAttributes,
                        PHKEY phkResult, DWORD* lpdwDisposition) {
  (void)lpSecurityAttributes;  // no security descriptors here
  if (lpSubKey == nullptr || phkResult == nullptr || Reserved != 0 ||
      (dwOptions & ~(REG_OPTION_VOLATILE | REG_OPTION_OPEN_LINK)) != 0) {
    return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  }
  std::vector<std::string_view> parts;
  if (const DWORD rc = SplitPath(lpSubKey, parts); rc != ERROR_SUCCESS) {
    return static_cast<LSTATUS>(rc);
  }
  const std::string_view cls = lpClass == nullptr ? std::string_view() : std::string_view(lpClass);
  return WithKey(hKey, [&](Target& t) -> DWORD {
    const REGSAM access = Granted(samDesired, t.H->Writable);
    if ((access & kWriteRights) != 0 && !t.H->Writable) return ERROR_ACCESS_DENIED;
    if (!t.H->Db) return ERROR_ACCESS_DENIED;  // an empty hive that cannot be written
    Database& db = *t.H->Db;
    // A read first: opening an existing key needs no write access.
    {
      Txn txn(*t.H, false);
      const auto base = BaseKey(t, false);
      const auto id = base ? Walk(db, *base, parts) : std::nullopt;
      txn.Commit();
      if (id) {
        if (lpdwDisposition != nullptr) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
        *phkResult = NewHandle(t, *id, access);
        return ERROR_SUCCESS;
      }
    }
    Need(t, KEY_CREATE_SUB_KEY);
    Txn txn(*t.H, true);
    const auto base = BaseKey(t, true);
    int64_t id = *base;
    bool created = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const auto child = FindChild(db, id, parts[i]);
      if (child) {
        id = *child;
      } else {
        id = AddChild(db, id, parts[i], i + 1 == parts.size() ? cls : std::string_view());
        created = true;
      }
    }
    txn.Commit();
    if (lpdwDisposition != nullptr) {
      *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    *phkResult = NewHandle(t, id, access);
    return ERROR_SUCCESS;
  });
}

LSTATUS RegCloseKey(HKEY hKey) {
  HKEY canonical = 0;
  if (Predefined(hKey, canonical)) return static_cast<LSTATUS>(ERROR_SUCCESS);
  const DWORD saved = GetLastError();
  const bool isKey = LookupHandleAs<RegKeyObject>(hKey) != nullptr;
  if (isKey) CloseHandle(hKey);
  SetLastError(saved);
  return static_cast<LSTATUS>(isKey ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
}

namespace {

// Deletes Key's values and every key below it; the key itself too unless KeepKey.
void DeleteSubtree(Database& Db, int64_t Key, bool KeepKey) {
  // The subtree is found by parent links alone.
  static const char* const kDeleteValues =
      "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
      "SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) "
      "DELETE FROM vals WHERE key IN sub";
  static const char* const kDeleteKeys =
      "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
      "SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) "
      "DELETE FROM keys WHERE id IN sub AND (id <> ?1 OR ?2 = 0)";
  Stmt(Db, kDeleteValues).Int(1, Key).Run();
  Stmt(Db, kDeleteKeys).Int(1, Key).Int(2, KeepKey ? 1 : 0).Run();
}

std::optional<int64_t> ParentOf(Database& Db, int64_t Key) {
  Stmt s(Db, "SELECT parent FROM keys WHERE id = ?1");
  s.Int(1, Key);
  if (!s.Step() || s.ColNull(0)) return std::nullopt;
  return s.ColInt(0);
}

// The key hKey\lpSubKey names for a deletion, inside a write transaction.
std::optional<int64_t> KeyToDelete(const Target& T, const std::vector<std::string_view>& Parts) {
  const auto base = BaseKey(T, false);
  if (!base) return std::nullopt;
  return Walk(*T.H->Db, *base, Parts);
}

// A predefined key itself cannot be deleted.
bool DeletesPredefined(HKEY Key, const std::vector<std::string_view>& Parts) {
  HKEY canonical = 0;
  return Parts.empty() && Predefined(Key, canonical);
}

}  // namespace

LSTATUS RegDeleteKeyA(HKEY hKey, const char* lpSubKey) {
  if (lpSubKey == nullptr) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  std::vector<std::string_view> parts;
  if (const DWORD rc = SplitPath(lpSubKey, parts); rc != ERROR_SUCCESS) {
    return static_cast<LSTATUS>(rc);
  }
  if (DeletesPredefined(hKey, parts)) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
  return WithKey(hKey, [&](Target& t) -> DWORD {
    if (!t.H->Db) return ERROR_FILE_NOT_FOUND;  // a hive without a database holds nothing
    Database& db = *t.H->Db;
    if (!t.H->Writable) {
      // Nothing to delete is told as such; an existing key is refused.
      Txn txn(*t.H, false);
      return KeyToDelete(t, parts) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    }
    Txn txn(*t.H, true);
    const auto id = KeyToDelete(t, parts);
    if (!id) return ERROR_FILE_NOT_FOUND;
    if (Stmt(db, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1").Int(1, *id).Step()) {
      return ERROR_ACCESS_DENIED;  // it still has subkeys
    }
    const auto parent = ParentOf(db, *id);
    DeleteSubtree(db, *id, false);
    if (parent) Touch(db, *parent);
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteTreeA(HKEY hKey, const char* lpSubKey) {
  std::vector<std::string_view> parts;
  if (const DWORD rc = SplitPath(lpSubKey, parts); rc != ERROR_SUCCESS) {
    return static_cast<LSTATUS>(rc);
  }
  const bool keepKey = lpSubKey == nullptr;
  if (!keepKey && DeletesPredefined(hKey, parts)) {
    return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
  }
  return WithKey(hKey, [&](Target& t) -> DWORD {
    if (!t.H->Db) return ERROR_FILE_NOT_FOUND;  // a hive without a database holds nothing
    if (keepKey) Need(t, KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS | DELETE);
    if (!t.H->Writable) {
      Txn txn(*t.H, false);
      return KeyToDelete(t, parts) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    }
    Database& db = *t.H->Db;
    Txn txn(*t.H, true);
    const auto id = KeyToDelete(t, parts);
    if (!id) return ERROR_FILE_NOT_FOUND;
    const auto parent = ParentOf(db, *id);
    DeleteSubtree(db, *id, keepKey);
    if (keepKey) {
      Touch(db, *id);
    } else if (parent) {
      Touch(db, *parent);
    }
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

// ---------------------------------------------------------------------------------------
// Values.

LSTATUS RegQueryValueExA(HKEY hKey, const char* lpValueName, DWORD* lpReserved, DWORD* lpType,
                         uint8_t* lpData, DWORD* lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) {
    return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  }
  return WithKey(hKey, [&](Target& t) -> DWORD {
    Need(t, KEY_QUERY_VALUE);
    if (!t.H->Db) return ERROR_FILE_NOT_FOUND;
    Txn txn(*t.H, false);
    const auto base = BaseKey(t, false);
    const auto value = base ? GetValue(*t.H->Db, *base, ValueName(lpValueName)) : std::nullopt;
    txn.Commit();
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (lpType != nullptr) *lpType = value->Type;
    return static_cast<DWORD>(PutData(value->Data, lpData, lpcbData));
  });
}

LSTATUS RegSetValueExA(HKEY hKey, const char* lpValueName, DWORD Reserved, DWORD dwType,
                       const uint8_t* lpData, DWORD cbData) {
  const std::string_view name = ValueName(lpValueName);
  if (RefusedWrite(name, Reserved, dwType, lpData, cbData)) {
    return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  }
  return WithKey(hKey, [&](Target& t) -> DWORD {
    Need(t, KEY_SET_VALUE);
    if (!t.H->Db) return ERROR_ACCESS_DENIED;
    Database& db = *t.H->Db;
    Txn txn(*t.H, true);
    const int64_t key = *BaseKey(t, true);
    Stmt(db,
         "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
         "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data")
        .Int(1, key)
        .Bytes(2, name)
        .Bytes(3, Fold(name))
        .Int(4, dwType)
        .Bytes(5, Stored(dwType, lpData, cbData))
        .Run();
    Touch(db, key);
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

LSTATUS RegDeleteValueA(HKEY hKey, const char* lpValueName) {
  return WithKey(hKey, [&](Target& t) -> DWORD {
    if ((t.Access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    if (!t.H->Db) return ERROR_FILE_NOT_FOUND;  // a hive without a database holds nothing
    Database& db = *t.H->Db;
    if (!t.H->Writable) {
      Txn txn(*t.H, false);
      const auto base = BaseKey(t, false);
      return base && GetValue(db, *base, ValueName(lpValueName)) ? ERROR_ACCESS_DENIED
                                                                 : ERROR_FILE_NOT_FOUND;
    }
    Txn txn(*t.H, true);
    const auto base = BaseKey(t, false);
    if (!base) return ERROR_FILE_NOT_FOUND;
    Stmt(db, "DELETE FROM vals WHERE key = ?1 AND fold = ?2")
        .Int(1, *base)
        .Bytes(2, Fold(ValueName(lpValueName)))
        .Run();
    if (sqlite3_changes(db.Handle()) == 0) return ERROR_FILE_NOT_FOUND;
    Touch(db, *base);
    txn.Commit();
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName,
                      DWORD* lpReserved, DWORD* lpType, uint8_t* lpData, DWORD* lpcbData) {
  if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
      (lpData != nullptr && lpcbData == nullptr)) {
    return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  }
  return WithKey(hKey, [&](Target& t) -> DWORD {
    Need(t, KEY_QUERY_VALUE);
    if (!t.H->Db) return ERROR_NO_MORE_ITEMS;
    Database& db = *t.H->Db;
    Txn txn(*t.H, false);
    const auto base = BaseKey(t, false);
    if (!base) return ERROR_NO_MORE_ITEMS;
    EnumCursor* cursor = t.Object != nullptr ? &t.Object->Values : nullptr;
    const int64_t version = DataVersion(db);
    const bool next = cursor != nullptr && Continues(*cursor, dwIndex, *t.H, version);
    Stmt s(db, next ? "SELECT seq, name, type, data FROM vals WHERE key = ?1 AND seq > ?2 "
                      "ORDER BY seq LIMIT 1"
                    : "SELECT seq, name, type, data FROM vals WHERE key = ?1 "
                      "ORDER BY seq LIMIT 1 OFFSET ?2");
    s.Int(1, *base).Int(2, next ? cursor->AfterSeq : static_cast<int64_t>(dwIndex));
    if (!s.Step()) return ERROR_NO_MORE_ITEMS;
    if (cursor != nullptr) {
      *cursor = EnumCursor{true, dwIndex, {}, s.ColInt(0), t.H->LocalWrites, version};
    }
    if (PutName(s.ColBytes(1), lpValueName, lpcchValueName) != ERROR_SUCCESS) {
      return ERROR_MORE_DATA;
    }
    if (lpType != nullptr) *lpType = static_cast<DWORD>(s.ColInt(2));
    return static_cast<DWORD>(PutData(s.ColBytes(3), lpData, lpcbData));
  });
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD* lpReserved,
                      char* lpClass, DWORD* lpcchClass, FILETIME* lpftLastWriteTime) {
  if (lpName == nullptr || lpcchName == nullptr || lpReserved != nullptr ||
      (lpClass != nullptr && lpcchClass == nullptr)) {
    return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
  }
  return WithKey(hKey, [&](Target& t) -> DWORD {
    Need(t, KEY_ENUMERATE_SUB_KEYS);
    if (!t.H->Db) return ERROR_NO_MORE_ITEMS;
    Database& db = *t.H->Db;
    Txn txn(*t.H, false);
    const auto base = BaseKey(t, false);
    if (!base) return ERROR_NO_MORE_ITEMS;
    EnumCursor* cursor = t.Object != nullptr ? &t.Object->Keys : nullptr;
    const int64_t version = DataVersion(db);
    const bool next = cursor != nullptr && Continues(*cursor, dwIndex, *t.H, version);
    Stmt s(db, next ? "SELECT fold, name, class, written FROM keys WHERE parent = ?1 "
                      "AND fold > ?2 ORDER BY fold LIMIT 1"
                    : "SELECT fold, name, class, written FROM keys WHERE parent = ?1 "
                      "ORDER BY fold LIMIT 1 OFFSET ?3");
    s.Int(1, *base);
    if (next) {
      s.Bytes(2, cursor->After);
    } else {
      s.Int(3, dwIndex);
    }
    if (!s.Step()) return ERROR_NO_MORE_ITEMS;
    if (cursor != nullptr) {
      *cursor = EnumCursor{true, dwIndex, std::string(s.ColBytes(0)), 0, t.H->LocalWrites, version};
    }
    if (PutName(s.ColBytes(1), lpName, lpcchName) != ERROR_SUCCESS) return ERROR_MORE_DATA;
    if (lpClass != nullptr && PutName(s.ColBytes(2), lpClass, lpcchClass) != ERROR_SUCCESS) {
      return ERROR_MORE_DATA;
    }
    if (lpftLastWriteTime != nullptr) {
      *lpftLastWriteTime = MakeFileTime(static_cast<uint64_t>(s.ColInt(3)));
    }
    return ERROR_SUCCESS;
  });
}

}  // namespace zuv::win
