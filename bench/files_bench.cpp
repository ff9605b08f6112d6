// Folder walks over large trees, each beside a plain host walk in the same run:
// - listing one folder of 10,000, 100,000 and 400,000 files with FindFirstFileA / FindNextFileA
//   (names, attributes,
//   sizes, times and 8.3 aliases) against readdir with an lstat of each entry (the same facts
//   from the host), once for the first listing of a folder in the process (which builds the
//   alias index and reads every entry's extended attribute) and then for later listings;
// - SearchFile2 over a tree of 100,000 files in 1,111 folders, collecting the full names of
//   the "*.txt" files into a string list, against std::filesystem's recursive walk collecting
//   the same names into a vector.
// Most names are long (not 8.3 names) and their case differs from the patterns, so the
// case-insensitive matching and the alias index are part of what is measured.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/paired.h"
#include "zuvedazaro/files/dirs.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/find.h"

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& Path) {
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(Path.c_str());
    std::abort();
  }
  ::close(fd);
}

// A private folder mapped as drive T: for the process's lifetime.
class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zuv-files-bench-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    root_ = tmpl;
    if (!zuv::win::SetDriveMap("T=" + root_.string())) std::abort();
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& Root() const { return root_; }

  // Count files in the folder Name.
  fs::path Flat(const std::string& Name, int Count) {
    const fs::path flat = root_ / Name;
    if (!fs::exists(flat)) {
      fs::create_directory(flat);
      char name[64];
      for (int i = 0; i < Count; ++i) {
        std::snprintf(name, sizeof name, i % 10 == 0 ? "F%07d.TXT" : "Report %06d.txt", i);
        Touch(flat / name);
      }
    }
    return flat;
  }

  // 10 x 10 x 10 folders below the top, 100 files in each of the 1,000 deepest (half of them
  // "*.txt"), so 100,000 files in 1,111 folders.
  const fs::path& Tree() {
    if (tree_.empty()) {
      tree_ = root_ / "tree";
      char name[64];
      for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
          for (int c = 0; c < 10; ++c) {
            const fs::path leaf = tree_ / ("Section " + std::to_string(a)) /
                                  ("Part " + std::to_string(b)) / ("Chapter " + std::to_string(c));
            fs::create_directories(leaf);
            for (int i = 0; i < 100; ++i) {
              std::snprintf(name, sizeof name, i % 2 == 0 ? "Page %03d.txt" : "Page %03d.dat", i);
              Touch(leaf / name);
            }
          }
        }
      }
    }
    return tree_;
  }

 private:
  fs::path root_;
  fs::path tree_;
};

Scratch& Files() {
  static Scratch* scratch = new Scratch();
  return *scratch;
}

struct ScratchCleanup {
  ~ScratchCleanup() { delete &Files(); }
};

// FindFirstFileA / FindNextFileA over all "*.TXT" of Folder, against readdir with an lstat of
// each entry.
struct FolderListing {
  fs::path Folder;
  std::string Pattern;
  size_t Count;

  uint64_t Library() const {
    zuv::win::WIN32_FIND_DATAA data;
    size_t count = 0;
    uint64_t bytes = 0;
    const zuv::win::HANDLE h = zuv::win::FindFirstFileA(Pattern.c_str(), &data);
    if (h == zuv::win::INVALID_HANDLE_VALUE) std::abort();
    do {
      ++count;
      bytes += data.nFileSizeLow + data.dwFileAttributes + data.ftLastWriteTime.dwLowDateTime +
               static_cast<unsigned char>(data.cAlternateFileName[0]);
    } while (zuv::win::FindNextFileA(h, &data));
    zuv::win::FindClose(h);
    if (count != Count) std::abort();
    return bytes;
  }
  uint64_t Baseline() const {
    DIR* dir = ::opendir(Folder.c_str());
    const int fd = ::dirfd(dir);
    size_t count = 0;
    uint64_t bytes = 0;
    while (const dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      const size_t len = std::strlen(e->d_name);
      if (len < 4 || strcasecmp(e->d_name + len - 4, ".txt") != 0) continue;
      struct stat st;
      if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      ++count;
      bytes += static_cast<uint64_t>(st.st_size) + st.st_mode + st.st_mtim.tv_nsec;
    }
    ::closedir(dir);
    if (count != Count) std::abort();
    return bytes;
  }
};

// The first listing of a folder in the process: the alias index is built and every entry's
// extended attribute read.
void BM_FindFirstFileFirstListing(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  const std::string name = "COLD" + std::to_string(n);
  const FolderListing listing{Files().Flat(name, n), "T:\\" + name + "\\*.TXT",
                              static_cast<size_t>(n)};
  zuv::bench::Compare(
      State, [&] { return listing.Library(); }, [&] { return listing.Baseline(); });
}
BENCHMARK(BM_FindFirstFileFirstListing)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(400'000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Later listings of the same unchanged folder: the index and the attributes are reused.
void BM_FindFirstFileLaterListings(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  const std::string name = "FLAT" + std::to_string(n);
  const FolderListing listing{Files().Flat(name, n), "T:\\" + name + "\\*.TXT",
                              static_cast<size_t>(n)};
  // The first listing (measured above) and one more: an index built right after the folder was
  // filled may miss a change that did not move its time stamp, so the next listing builds it
  // once more; from then on the folder counts as unchanged.
  for (int i = 0; i < 2; ++i) benchmark::DoNotOptimize(listing.Library());
  zuv::bench::Compare(
      State, [&] { return listing.Library(); }, [&] { return listing.Baseline(); });
}
BENCHMARK(BM_FindFirstFileLaterListings)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(400'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SearchFile2TreeOf100k(benchmark::State& State) {
  const fs::path tree = Files().Tree();
  auto lib = [&] {
    zuv::rtl::TStringList list;
    zuv::kelfunction::SearchFile2("T:\\tree", "*.TXT", &list, true);
    if (list.Count() != 50000) std::abort();
    return list.Count();
  };
  auto base = [&] {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(tree)) {
      if (e.is_directory()) continue;
      const std::string name = e.path().filename().string();
      if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".txt") == 0) {
        names.push_back(e.path().string());
      }
    }
    if (names.size() != 50000) std::abort();
    return names.size();
  };
  zuv::bench::Compare(State, lib, base);
}
BENCHMARK(BM_SearchFile2TreeOf100k)->UseManualTime()->Unit(benchmark::kMillisecond);

const ScratchCleanup cleanup;

}  // namespace
