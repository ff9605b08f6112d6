/*
 * Turns a Windows command line whose program is one of a few known names into a LaunchPlan: a host
 * command to start, work already finished with an exit code, or a start error. PlanStandIn splits
 * the line, classifies its first token and passes control to one planner per program. The planners
 * start no host program themselves, but a folder removal under cmd happens during planning.
 * PlanExplorer and PlanBrowser fall back on PlanOpenWithDesktop, which finds its opener through
 * FindOnHostPath. Planned regsvr32 runs go into a process-wide list, guarded by g_runs_lock, which
 * StandInRuns copies out.
 */
#include "zuvedazaro/platform/win/process/programs.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/process/cmdline.h"
#include "zuvedazaro/platform/win/files/drives.h"

namespace zuv::win {

namespace {

enum class StandIn { None, Cmd, RegSvr32, Explorer, Browser, RunDll32 };

// The stand-in a program token names.
StandIn Classify(std::string_view Program) {
  // "C:/Windows/System32/CMD.EXE" splits into the folder "c:/windows/system32" and the name
  // "CMD.EXE"; dropping the drive and turning the slashes gives "\windows\system32", which
  // matches, and the name then loses its case and ".exe" to become "cmd".
  std::string name(Program);
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) {
    // Only the Windows folders hold the real programs; elsewhere a file of that name is a file.
    std::string folder = rtl::LowerCase(name.substr(0, slash));
    if (folder.size() >= 2 && folder[1] == ':') folder = folder.substr(2);
    for (char& c : folder) {
      if (c == '/') c = '\\';
    }
    if (folder != "\\windows" && folder != "\\windows\\system32") return StandIn::None;
    name = name.substr(slash + 1);
  } else if (name.size() >= 2 && name[1] == ':') {
    return StandIn::None;
  }
  name = rtl::LowerCase(name);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) {
    name.resize(name.size() - 4);
  }
  if (name == "cmd") return StandIn::Cmd;
  if (name == "regsvr32") return StandIn::RegSvr32;
  if (name == "explorer") return StandIn::Explorer;
  if (name == "iexplore") return StandIn::Browser;
  if (name == "rundll32") return StandIn::RunDll32;
  return StandIn::None;
}

// Leaves HostArgv empty and StartError zero, so the plan reads as a program that ran and ended
// with ExitCode, even where that code reports a failure; Refused is for a start that never
// happens.
LaunchPlan Finished(DWORD ExitCode, std::string ErrorText = {}) {
  LaunchPlan plan;
  plan.Done = true;
  plan.ExitCode = ExitCode;
  plan.ErrorText = std::move(ErrorText);
  return plan;
}

LaunchPlan Refused(DWORD Error) {
  LaunchPlan plan;
  plan.StartError = Error;
  return plan;
}

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// Removes the tree at Path without following links. A file whose read-only attribute is set
// is kept, as the file layer refuses to delete it; false when anything was kept.
bool RemoveTree(const std::string& Path) {
  // lstat describes a link itself, so a link to a folder is unlinked below and its target is not
  // entered.
  struct stat st;
  if (::lstat(Path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    // unlink needs write permission on the folder, not on the file, so without this test a file
    // lacking its owner write bit would be deleted.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return false;
    return ::unlink(Path.c_str()) == 0;
  }
  bool ok = true;
  if (DIR* dir = ::opendir(Path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      // The recursive call stands before "&& ok", so one kept entry does not stop the removal of
      // its siblings.
      ok = RemoveTree(Path + "/" + entry->d_name) && ok;
    }
    ::closedir(dir);
  } else {
    return false;
  }
  return ::rmdir(Path.c_str()) == 0 && ok;
}

// "rmdir [/s] [/q] DIR" and "rd ...", the command interpreter's own folder removal. Returns
// false when Text is not this built-in at all.
bool RunRmdir(std::string_view Text, LaunchPlan& Plan) {
  std::size_t i = 0;
  const std::string lower = rtl::LowerCase(std::string(Text));
  std::size_t word = 0;
  if (lower.rfind("rmdir", 0) == 0) {
    word = 5;
  } else if (lower.rfind("rd", 0) == 0) {
    word = 2;
  } else {
    return false;
  }
  if (word < Text.size() && !IsBlank(Text[word]) && Text[word] != '/' && Text[word] != '"') {
    return false;  // another word, such as "rdate"
  }
  i = word;
  bool tree = false;
  std::string dir;
  bool haveDir = false;
  // Each "return Plan = syntax, true" assigns first and then returns true: the text counts as this
  // built-in, so PlanCmd does not pass it on to the shell.
  const LaunchPlan syntax = Finished(1, "The syntax of the command is incorrect.\n");
  while (i < Text.size()) {
    if (IsBlank(Text[i])) {
      ++i;
      continue;
    }
    if (Text[i] == '/') {
      if (i + 1 >= Text.size()) return Plan = syntax, true;
      const char sw = static_cast<char>(std::tolower(static_cast<unsigned char>(Text[i + 1])));
      if (sw == 's') {
        tree = true;
      } else if (sw != 'q') {
        return Plan = syntax, true;
      }
      i += 2;
      continue;
    }
    if (haveDir) return Plan = syntax, true;
    if (Text[i] == '"') {
      const std::size_t close = Text.find('"', i + 1);
      if (close == std::string_view::npos) return Plan = syntax, true;
      dir.assign(Text.substr(i + 1, close - i - 1));
      i = close + 1;
      if (i < Text.size() && !IsBlank(Text[i])) return Plan = syntax, true;
    } else {
      // A slash ends an unquoted name, as a switch may follow at once: "rd a/s" gives the folder
      // "a" and then sets tree.
      std::size_t end = i;
      while (end < Text.size() && !IsBlank(Text[end]) && Text[end] != '/') ++end;
      dir.assign(Text.substr(i, end - i));
      i = end;
      // Outside quotes the interpreter reads these as redirection or command chaining, more
      // than one folder removal: refused rather than handed to a shell. Between quotes they
      // are part of the name.
      if (dir.find_first_of("\"<>|&") != std::string::npos) return Plan = syntax, true;
    }
    haveDir = true;
  }
  if (!haveDir || dir.empty()) {
    Plan = syntax;
    return true;
  }
  HostPath target;
  if (!ResolvePath(dir, target) || !target.Exists) {
    Plan = Finished(2, "The system cannot find the file specified.\n");
    return true;
  }
  if (!target.Directory) {
    Plan = Finished(267, "The directory name is invalid.\n");
    return true;
  }
  // For a plain rmdir, errno is read below before any other call can change it. RemoveTree makes
  // many calls, so its errno is not consulted and every failure of a tree removal ends as 5.
  const bool removed = tree ? RemoveTree(target.Path) : ::rmdir(target.Path.c_str()) == 0;
  if (removed) {
    Plan = Finished(0);
  } else if (!tree && errno == ENOTEMPTY) {
    Plan = Finished(145, "The directory is not empty.\n");
  } else {
    Plan = Finished(5, "Access is denied.\n");
  }
  return true;
}

LaunchPlan PlanCmd(std::string_view CmdLine) {
  // The raw tail is used rather than split arguments, so that quotes inside the command reach the
  // shell as written.
  std::string_view tail = CommandLineTail(CmdLine);
  if (tail.size() >= 2 && tail[0] == '/' &&
      (tail[1] == 'c' || tail[1] == 'C' || tail[1] == 'k' || tail[1] == 'K')) {
    // Both switches give the same plan, so with /k too the shell ends once its text has run. No
    // blank is needed after the letter: "/crd x" leaves "rd x".
    tail.remove_prefix(2);
    while (!tail.empty() && IsBlank(tail.front())) tail.remove_prefix(1);
    while (!tail.empty() && IsBlank(tail.back())) tail.remove_suffix(1);
    LaunchPlan plan;
    if (RunRmdir(tail, plan)) return plan;
    plan.HostArgv = {"/bin/sh", "-c", std::string(tail)};
    return plan;
  }
  if (tail.empty()) {
    LaunchPlan plan;
    plan.HostArgv = {"/bin/sh"};
    return plan;
  }
  return Finished(1, "The command interpreter here takes only /c or /k.\n");
}

// The regsvr32 stand-in's program: beside the module that holds this library (installed in
// LIBEXECDIR/zuvedazaro), or in the build tree for a module inside it. Empty when none is.
std::string RegSvr32Helper() {
  // Looks up the address of this very function, which yields the module file this code was linked
  // into, be it a shared library or an executable.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&RegSvr32Helper), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  // With a null buffer realpath allocates its result, which must be freed; the folder below is
  // then that of the real file, not of a link to it.
  char* real = ::realpath(info.dli_fname, nullptr);
  if (real == nullptr) return {};
  std::string module(real);
  ::free(real);
  const std::string folder = module.substr(0, module.find_last_of('/'));
  std::vector<std::string> candidates;
#if defined(ZUV_HELPER_FROM_LIB) && defined(ZUV_HELPER_FROM_BIN) && defined(ZUV_BUILD_DIR)
  const std::string build = ZUV_BUILD_DIR;
  // The added "/" keeps a sibling such as "/src/build2" from passing for a path inside
  // "/src/build".
  if (module.rfind(build + "/", 0) == 0) {
    candidates.push_back(build + "/libexec/zuvedazaro");
  } else {
    candidates.push_back(folder + "/" ZUV_HELPER_FROM_LIB);
    candidates.push_back(folder + "/" ZUV_HELPER_FROM_BIN);
  }
#endif
  for (const std::string& dir : candidates) {
    const std::string path = dir + "/zuvedazaro-regsvr32";
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) {
      return path;
    }
  }
  return {};
}

// Runs() does not lock, so each caller takes this lock before the call and holds it while it uses
// the reference.
std::mutex g_runs_lock;
std::vector<TStandInRun>& Runs() {
  static auto* runs = new std::vector<TStandInRun>();  // outlives static destructors of users
  return *runs;
}

// "regsvr32 [/u] [/s] FILE": the helper program loads FILE in a child process.
LaunchPlan PlanRegSvr32(const std::vector<std::string>& Argv) {
  bool unregister = false, silent = false;
  std::string file;
  for (std::size_t i = 1; i < Argv.size(); ++i) {
    const std::string& a = Argv[i];
    if (a.size() >= 2 && (a[0] == '/' || a[0] == '-')) {
      if (a.size() == 2 && (a[1] == 'u' || a[1] == 'U')) unregister = true;
      if (a.size() == 2 && (a[1] == 's' || a[1] == 'S')) silent = true;
      continue;  // /n and /i[:cmdline]: no dialog and no install entry here
    }
    file = a;
  }
  if (file.empty()) return Finished(1, "regsvr32: no module named.\n");
  const std::string helper = RegSvr32Helper();
  if (helper.empty()) return Refused(ERROR_FILE_NOT_FOUND);
  LaunchPlan plan;
  plan.HostArgv = {helper};
  if (unregister) plan.HostArgv.push_back("/u");
  if (silent) plan.HostArgv.push_back("/s");
  HostPath target;
  // Switches come first, then the module: a resolved one follows "--" as a host path, an
  // unresolved one follows "--missing" as given, so the helper still starts for a FILE that does
  // not exist.
  if (ResolvePath(file, target) && target.Exists && !target.Directory) {
    plan.HostArgv.insert(plan.HostArgv.end(), {"--", target.Path});
  } else {
    plan.HostArgv.insert(plan.HostArgv.end(), {"--missing", file});
  }
  std::lock_guard<std::mutex> guard(g_runs_lock);
  // The entry is made while planning, once the helper was found. Argv.begin() + 1 is valid because
  // PlanStandIn turns away an empty argv.
  Runs().push_back(TStandInRun{"regsvr32", {Argv.begin() + 1, Argv.end()}, plan.HostArgv});
  return plan;
}

// "%41"-style escaping of everything but the unreserved characters and "/".
std::string FileUri(const std::string& HostPath) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // The unsigned type matters for the table lookups: byte 0xC3 gives hex[12] and hex[3], so "%C3",
  // while as a signed char it would be negative and index before the table.
  for (const unsigned char c : HostPath) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

LaunchPlan PlanExplorer(std::string_view CmdLine) {
  const std::string_view tail = CommandLineTail(CmdLine);
  bool select = false;
  std::string path;
  // Options and the path are separated by commas; a quoted part may hold commas.
  std::string part;
  bool quoted = false;
  // Handles one finished part. Only the copy used to recognise options is lower-cased; the path
  // keeps its case, and the last part that is not an option wins.
  auto flush = [&] {
    const std::string option = rtl::LowerCase(rtl::Trim(part));
    if (option == "/select") {
      select = true;
    } else if (!option.empty() && option[0] == '/') {
      // /e, /n, /root: the desktop's file manager decides how the folder shows
    } else if (!option.empty()) {
      path = rtl::Trim(part);
    }
    part.clear();
  };
  // The tail /select,"C:\a,b.txt" yields the parts /select and C:\a,b.txt: quotes toggle the state
  // and are dropped, and the comma between them is kept.
  for (const char c : tail) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      flush();
    } else {
      part += c;
    }
  }
  flush();
  if (path.empty()) path = GetCurrentDir();
  HostPath target;
  if (!ResolvePath(path, target) || !target.Exists) return Refused(ERROR_FILE_NOT_FOUND);
  if (select) {
    const std::string gdbus = FindOnHostPath("gdbus");
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!gdbus.empty() && bus != nullptr && *bus != '\0') {
      LaunchPlan plan;
      // FileUri writes an apostrophe as %27, so a name containing one cannot end the quoted string
      // inside the array argument.
      plan.HostArgv = {gdbus,
                       "call",
                       "--session",
                       "--dest",
                       "org.freedesktop.FileManager1",
                       "--object-path",
                       "/org/freedesktop/FileManager1",
                       "--method",
                       "org.freedesktop.FileManager1.ShowItems",
                       "['" + FileUri(target.Path) + "']",
                       ""};
      return plan;
    }
    // Without the interface, the folder that holds the file opens.
    const std::size_t slash = target.Path.find_last_of('/');
    // For "/a.txt" slash is 0 and substr would give an empty string, hence "/"; "/home/a.txt"
    // gives "/home".
    return PlanOpenWithDesktop(slash == 0 ? "/" : target.Path.substr(0, slash));
  }
  return PlanOpenWithDesktop(target.Path);
}

LaunchPlan PlanBrowser(const std::vector<std::string>& Argv) {
  const std::string url = Argv.size() > 1 ? Argv[1] : std::string("about:blank");
  if (const char* browser = std::getenv("BROWSER"); browser != nullptr && *browser != '\0') {
    std::string first(browser);
    first = first.substr(0, first.find(':'));
    // An entry with a slash is taken as a path as it stands; a bare name is searched for on PATH,
    // and when it is not found the desktop's opener gets the URL instead.
    const std::string program =
        first.find('/') != std::string::npos ? first : FindOnHostPath(first);
    if (!program.empty()) {
      LaunchPlan plan;
      plan.HostArgv = {program, url};
      return plan;
    }
  }
  return PlanOpenWithDesktop(url);
}

LaunchPlan PlanRunDll32(const std::vector<std::string>& Argv) {
  const std::string target = Argv.size() > 1 ? rtl::LowerCase(Argv[1]) : std::string();
  // Nothing is started in either case: both finish with exit code 1 and differ only in their text.
  if (target.rfind("desk.cpl,", 0) == 0) {
    return Finished(1, "rundll32: no screen-saver settings exist on this system.\n");
  }
  return Finished(1, "rundll32: no such control-panel entry here.\n");
}

}  // namespace

std::vector<TStandInRun> StandInRuns() {
  std::lock_guard<std::mutex> guard(g_runs_lock);
  return Runs();
}

void ClearStandInRuns() {
  std::lock_guard<std::mutex> guard(g_runs_lock);
  Runs().clear();
}

bool IsStandIn(std::string_view Program) { return Classify(Program) != StandIn::None; }

LaunchPlan PlanStandIn(std::string_view CmdLine, const std::string& /*HostFolder*/) {
  // cmd and explorer get the raw line, as they apply their own rules for quotes and commas; the
  // others take these split arguments.
  const std::vector<std::string> argv = CommandLineToArgv(CmdLine);
  if (argv.empty()) return Refused(ERROR_FILE_NOT_FOUND);
  switch (Classify(argv[0])) {
    case StandIn::Cmd:
      return PlanCmd(CmdLine);
    case StandIn::RegSvr32:
      return PlanRegSvr32(argv);
    case StandIn::Explorer:
      return PlanExplorer(CmdLine);
    case StandIn::Browser:
      return PlanBrowser(argv);
    case StandIn::RunDll32:
      return PlanRunDll32(argv);
    case StandIn::None:
      break;
  }
  return Refused(ERROR_FILE_NOT_FOUND);
}

std::string FindOnHostPath(std::string_view Name) {
  if (Name.empty() || Name.find('/') != std::string_view::npos) return {};
  const char* env = std::getenv("PATH");
  const std::string path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // With "/usr/bin:/bin", size 13, the entries start at 0 and 9; the last one sets start to 14,
  // which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    start = end + 1;
    // An empty entry would mean the host's working folder, which is not the caller's folder.
    if (folder.empty() || folder[0] != '/') continue;
    if (const auto found = ResolveComponent(folder, Name)) {
      const std::string full = folder + "/" + *found;
      struct stat st;
      if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(full.c_str(), X_OK) == 0) {
        return full;
      }
    }
  }
  return {};
}

LaunchPlan PlanOpenWithDesktop(const std::string& Target) {
  const std::string opener = FindOnHostPath("xdg-open");
  if (opener.empty()) return Refused(ERROR_NO_ASSOCIATION);
  LaunchPlan plan;
  // The target is one argument of its own and passes through no shell here, so blanks and quotes
  // in it need no escaping.
  plan.HostArgv = {opener, Target};
  return plan;
}

}  // namespace zuv::win
