// The names of the atomic writer's temporaries, shared by the hosts' writers. Internal: for the
// platform's own sources only.
#pragma once

#include <string>
#include <string_view>

namespace zuv::win {

// A fresh name for a temporary of the writer process Pid: ".zuvtmp-<pid>-<random>". The pid
// tells a later writer whether the one that made it is still alive.
std::string TemporaryName(long Pid);
// The writer process of a temporary named Name, or 0 when Name is no such temporary.
long WriterOfTemporary(std::string_view Name);

}  // namespace zuv::win
