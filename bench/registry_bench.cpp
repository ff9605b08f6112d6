// Settings, each beside a plain baseline in the same run:
// - ReadINIString of every key of an INI file, one call per key, for files of 100 and of 10,000
//   keys, against a loop that opens, reads, parses and searches the file for each key. The
//   library keeps an unchanged file parsed, so one call costs about the same for both sizes;
//   the counter per_call_vs_100 of the 10,000-key run is its cost per call over that of the
//   100-key run (measured in the same benchmark);
// - WriteReg of 10,000 REG_SZ values into one key, then ReadRegString of each, against the same
//   statements run directly on an SQLite database of the same schema and settings (WAL, the
//   same busy timeout, one transaction per write).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/paired.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/system/settings.h"

namespace {

namespace fs = std::filesystem;
namespace kf = zuv::kelfunction;

class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zuv-registry-bench-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    root_ = tmpl;
    if (!zuv::win::SetDriveMap("T=" + root_.string())) std::abort();
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

std::string Key(int I) { return "Key" + std::to_string(I); }

// An INI file of Keys keys in ten sections; its Windows name.
std::string MakeIni(int Keys) {
  const std::string name = "keys" + std::to_string(Keys) + ".ini";
  std::ofstream out(TheScratch().Root() / name, std::ios::binary);
  for (int i = 0; i < Keys; ++i) {
    if (i % (Keys / 10) == 0) out << "[Section" << i / (Keys / 10) << "]\r\n";
    out << Key(i) << " = value of " << i << "\r\n";
  }
  return "T:\\" + name;
}

std::string Section(int Keys, int I) { return "Section" + std::to_string(I / (Keys / 10)); }

// The straightforward reader: the whole file read, its lines parsed until the key is found.
std::string NaiveRead(const fs::path& Host, const std::string& Sect, const std::string& K) {
  std::ifstream in(Host, std::ios::binary);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = zuv::rtl::Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      inside = zuv::rtl::SameText(zuv::rtl::Trim(t.substr(1, t.find(']') - 1)), Sect);
      continue;
    }
    const std::size_t eq = t.find('=');
    if (inside && zuv::rtl::SameText(zuv::rtl::Trim(t.substr(0, eq)), K)) {
      return zuv::rtl::Trim(t.substr(eq + 1));
    }
  }
  return {};
}

double ReadAll(const std::string& File, int Keys) {
  return zuv::bench::Seconds([&] {
    std::size_t total = 0;
    for (int i = 0; i < Keys; ++i)
      total += kf::ReadINIString(File, Section(Keys, i), Key(i), "").size();
    return total;
  });
}

void BM_ReadINIStringEveryKey(benchmark::State& State) {
  const int keys = static_cast<int>(State.range(0));
  const std::string file = MakeIni(keys);
  const fs::path host = TheScratch().Root() / file.substr(3);
  const std::string small = MakeIni(100);
  zuv::bench::PairedTimes times;
  double perCallSmall = 0, perCallLarge = 0;
  for (auto _ : State) {
    const double lib = ReadAll(file, keys);
    // The plain loop is quadratic in the key count: for the large file it reads a sample.
    const int sample = keys > 1000 ? 1000 : keys;
    const double base =
        zuv::bench::Seconds([&] {
          std::size_t total = 0;
          for (int i = 0; i < sample; ++i) {
            total += NaiveRead(host, Section(keys, i * (keys / sample)), Key(i * (keys / sample)))
                         .size();
          }
          return total;
        }) *
        keys / sample;
    times.Add(State, lib, base);
    perCallLarge += lib / keys;
    perCallSmall += ReadAll(small, 100) / 100;
  }
  times.Publish(State);
  State.counters["per_call_us"] = perCallLarge / static_cast<double>(State.iterations()) * 1e6;
  State.counters["per_call_vs_100"] = perCallLarge / perCallSmall;
}
BENCHMARK(BM_ReadINIStringEveryKey)
    ->Arg(100)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------

constexpr int kValues = 10000;

// The store's statements, run directly on a database of the same schema.
class Direct {
 public:
  explicit Direct(const std::string& Path) {
    sqlite3_open(Path.c_str(), &db_);
    sqlite3_busy_timeout(db_, 10000);
    Exec("PRAGMA journal_mode=WAL");
    Exec(
        "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER, "
        "name BLOB NOT NULL, fold BLOB NOT NULL, class BLOB NOT NULL DEFAULT x'', written INTEGER "
        "NOT NULL, UNIQUE(parent, fold));"
        "CREATE TABLE IF NOT EXISTS vals(seq INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT "
        "NULL, name BLOB NOT NULL, fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, "
        "UNIQUE(key, fold));"
        "CREATE INDEX IF NOT EXISTS vals_order ON vals(key, seq);"
        "INSERT OR IGNORE INTO keys(id, parent, name, fold, written) VALUES(1, NULL, 'R', 'R', 0);"
        "INSERT OR IGNORE INTO keys(id, parent, name, fold, written) VALUES(2, 1, 'B', 'B', 0);");
    Prepare(&find_, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    Prepare(&insert_,
            "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, 1, ?4) "
            "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    Prepare(&touch_, "UPDATE keys SET written = ?2 WHERE id = ?1");
    Prepare(&select_, "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
  }
  ~Direct() {
    for (sqlite3_stmt* s : {find_, insert_, touch_, select_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  void Write(const std::string& Name, const std::string& Data) {
    Exec("BEGIN IMMEDIATE");
    const int64_t key = FindKey();
    const std::string fold = zuv::rtl::UpperCase(Name);
    sqlite3_bind_int64(insert_, 1, key);
    sqlite3_bind_blob(insert_, 2, Name.data(), static_cast<int>(Name.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert_, 3, fold.data(), static_cast<int>(fold.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert_, 4, Data.c_str(), static_cast<int>(Data.size() + 1), SQLITE_STATIC);
    Step(insert_);
    sqlite3_bind_int64(touch_, 1, key);
    sqlite3_bind_int64(touch_, 2, 1);
    Step(touch_);
    Exec("COMMIT");
  }
  std::string Read(const std::string& Name) {
    Exec("BEGIN");
    const int64_t key = FindKey();
    const std::string fold = zuv::rtl::UpperCase(Name);
    sqlite3_bind_int64(select_, 1, key);
    sqlite3_bind_blob(select_, 2, fold.data(), static_cast<int>(fold.size()), SQLITE_STATIC);
    std::string out;
    if (sqlite3_step(select_) == SQLITE_ROW) {
      out.assign(static_cast<const char*>(sqlite3_column_blob(select_, 1)));
    }
    sqlite3_reset(select_);
    Exec("COMMIT");
    return out;
  }

 private:
  void Exec(const char* Sql) { sqlite3_exec(db_, Sql, nullptr, nullptr, nullptr); }
  void Prepare(sqlite3_stmt** S, const char* Sql) { sqlite3_prepare_v2(db_, Sql, -1, S, nullptr); }
  static void Step(sqlite3_stmt* S) {
    sqlite3_step(S);
    sqlite3_reset(S);
  }
  int64_t FindKey() {
    sqlite3_bind_int64(find_, 1, 1);
    sqlite3_bind_blob(find_, 2, "B", 1, SQLITE_STATIC);
    int64_t id = 0;
    if (sqlite3_step(find_) == SQLITE_ROW) id = sqlite3_column_int64(find_, 0);
    sqlite3_reset(find_);
    return id;
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt *find_ = nullptr, *insert_ = nullptr, *touch_ = nullptr, *select_ = nullptr;
};

void BM_WriteRegThenReadRegString(benchmark::State& State) {
  int round = 0;
  zuv::bench::PairedTimes times;
  for (auto _ : State) {
    const fs::path dir = TheScratch().Root() / ("reg" + std::to_string(++round));
    fs::create_directories(dir);
    zuv::win::SetRegistrySettings({dir.string(), {}, {}});
    Direct direct((dir / "direct.db").string());
    const double lib = zuv::bench::Seconds([&] {
      std::size_t total = 0;
      for (int i = 0; i < kValues; ++i) {
        kf::WriteReg(zuv::win::HKEY_CURRENT_USER, "B", Key(i),
                     zuv::rtl::Variant("value " + Key(i)));
      }
      for (int i = 0; i < kValues; ++i) {
        total += kf::ReadRegString(zuv::win::HKEY_CURRENT_USER, "B", Key(i)).size();
      }
      return total;
    });
    const double base = zuv::bench::Seconds([&] {
      std::size_t total = 0;
      for (int i = 0; i < kValues; ++i) direct.Write(Key(i), "value " + Key(i));
      for (int i = 0; i < kValues; ++i) total += direct.Read(Key(i)).size();
      return total;
    });
    times.Add(State, lib, base);
  }
  times.Publish(State);
  zuv::win::ReloadRegistrySettings();
}
BENCHMARK(BM_WriteRegThenReadRegString)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
