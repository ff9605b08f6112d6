// zuvedazaro component FILE: the text form of a binary component file.
#include <iostream>
#include <string>

#include "commands/commands.h"
#include "common/fileio.h"
#include "zuvedazaro/platform/rtl/objtext.h"

namespace {

using namespace zuv::cli;

// The whole file is read before any parsing, so the two kinds of failure come apart: a read error
// arrives as text in error, a malformed component as an exception from the conversion.
int ComponentCmd(const std::vector<std::string_view>& Args) {
  if (Args.size() != 1) return UsageError("component takes one FILE");
  std::string data;
  std::string error;
  if (!ReadAllInput(Args[0], data, error)) {
    return CommandFailed("component", error);
  }
  try {
    TBytesStream in(data);
    zuv::rtl::TMemoryStream text;
    zuv::rtl::ObjectBinaryToText(&in, &text);
    // The text is a counted block of memory, so its size is passed along instead of relying on a
    // closing null.
    std::cout.write(static_cast<const char*>(text.Memory()),
                    static_cast<std::streamsize>(text.Size()));
  } catch (const std::exception& e) {
    return CommandFailed("component", Explain(e, Args[0]));
  }
  return kExitOk;
}

ZUV_COMMAND("component", "component FILE     print the text form of a component file",
            ComponentCmd);

}  // namespace
