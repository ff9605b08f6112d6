// zuvedazaro-regsvr32: loads a shared library and calls its DllRegisterServer (with /u its
// DllUnregisterServer), as the Windows registration tool does, in a process of its own.
//
//   zuvedazaro-regsvr32 [/u] [/s] -- HOSTPATH     the library, an absolute host path
//   zuvedazaro-regsvr32 [/u] [/s] --missing NAME  the library named NAME was not found
//
// Exit codes: 0 done, 1 bad arguments, 3 the library does not load, 4 it lacks the entry
// point, 5 the entry point reported a failure (a negative result). /s keeps it silent.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool g_silent = false;

int Report(int Code, const std::string& Text) {
  if (!g_silent) std::fprintf(stderr, "regsvr32: %s\n", Text.c_str());
  return Code;
}

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '/'; ++i) {
    if (std::strcmp(argv[i], "/u") == 0) unregister = true;
    if (std::strcmp(argv[i], "/s") == 0) g_silent = true;
  }
  if (i + 2 != argc) return Report(1, "usage: zuvedazaro-regsvr32 [/u] [/s] -- FILE");
  const std::string how = argv[i], module = argv[i + 1];
  if (how == "--missing") return Report(3, "the module \"" + module + "\" failed to load.");
  if (how != "--" || module.empty() || module[0] != '/') {
    return Report(1, "the module must be an absolute path.");
  }
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    return Report(3, "the module \"" + module + "\" failed to load" +
                         (why != nullptr ? std::string(": ") + why : std::string()) + ".");
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  using EntryFn = int32_t (*)();
  const auto fn = reinterpret_cast<EntryFn>(::dlsym(handle, entry));
  if (fn == nullptr) return Report(4, std::string("the entry point ") + entry + " was not found.");
  const int32_t hr = fn();
  if (hr < 0) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(hr));
    return Report(5, std::string(entry) + " failed with code " + code + ".");
  }
  return 0;
}
