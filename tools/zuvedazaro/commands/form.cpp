// zuvedazaro form FILE: the controls of a binary component file as a tree with their bounds and
// published properties. A root whose class this program does not know is read as a TForm.
#include <iostream>
#include <memory>
#include <string>

#include "commands/commands.h"
#include "common/fileio.h"
#include "common/formtree.h"
#include "zuvedazaro/kelScrollControl.h"
#include "zuvedazaro/platform/rtl/filer.h"
#include "zuvedazaro/platform/rtl/typinfo.h"
#include "zuvedazaro/platform/vcl/controls.h"
#include "zuvedazaro/platform/vcl/stdctrls.h"

namespace {

using namespace zuv::cli;

// The root's class name: after "TPF0" and an optional prefix byte, a length byte and the
// name. Empty when the data is too short (the reader then reports the damage).
std::string RootClassName(const std::string& Data) {
  std::size_t pos = 4;
  if (Data.size() > pos && (static_cast<unsigned char>(Data[pos]) & 0xF0) == 0xF0) {
    const unsigned flags = static_cast<unsigned char>(Data[pos]) & 0x0F;
    ++pos;
    if ((flags & zuv::rtl::ffChildPos) != 0) return "";  // not a root component's header
  }
  if (Data.size() <= pos) return "";
  const std::size_t n = static_cast<unsigned char>(Data[pos]);
  if (Data.size() < pos + 1 + n) return "";
  return Data.substr(pos + 1, n);
}

int FormCmd(const std::vector<std::string_view>& Args) {
  if (Args.size() != 1) return UsageError("form takes one FILE");
  std::string data;
  std::string error;
  if (!ReadAllInput(Args[0], data, error)) return CommandFailed("form", error);
  // Links the control classes, so that the reader finds them by name.
  zuv::rtl::RegisterClass(zuv::kelScrollControl::TkelScrollControl::StaticClass());
  zuv::rtl::RegisterClass(zuv::vcl::TEdit::StaticClass());
  try {
    TBytesStream in(data);
    std::unique_ptr<zuv::rtl::TComponent> root;
    const std::string cls = RootClassName(data);
    if (!cls.empty() && zuv::rtl::GetClass(cls) == nullptr) {
      root = std::make_unique<zuv::vcl::TForm>(nullptr);
      zuv::rtl::ReadComponent(&in, root.get());
    } else {
      root.reset(zuv::rtl::ReadComponent(&in, nullptr));
    }
    PrintControlTree(std::cout, root.get());
  } catch (const std::exception& e) {
    return CommandFailed("form", Explain(e, Args[0]));
  }
  return kExitOk;
}

ZUV_COMMAND("form", "form FILE          print the controls of a component file as a tree",
            FormCmd);

}  // namespace
