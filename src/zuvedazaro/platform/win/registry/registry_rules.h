// Internal to the registry calls (not installed): the rules both hosts keep the same way,
// the key paths, the value data and the caller's buffers, in ANSI bytes as the calls take them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/win/registry/registry.h"

namespace zuv::win::registry_rules {

// True for a predefined key, in its sign-extended or its 32-bit form; Canonical gets the
// sign-extended one.
bool Predefined(HKEY Key, HKEY& Canonical);

// Splits a sub-key path into its components under the rules of registry.h (null: none).
DWORD SplitPath(const char* Path, std::vector<std::string_view>& Parts);

// The name of a value: null is the default value's empty name.
std::string_view ValueName(const char* Name);

// True when RegSetValueExA must refuse these arguments (ERROR_INVALID_PARAMETER).
bool RefusedWrite(std::string_view Name, DWORD Reserved, DWORD dwType, const uint8_t* lpData,
                  DWORD cbData);

// The data as stored: strings keep their terminating NUL, a multi-string its closing empty
// string, even when the caller's size left them out.
std::string Stored(DWORD Type, const uint8_t* Data, DWORD Size);

// True for the types whose data are text (converted between code pages on Windows).
bool IsTextType(DWORD Type);

// Hands Data to the caller under the lpData/lpcbData rules.
LSTATUS PutData(std::string_view Data, uint8_t* lpData, DWORD* lpcbData);

// Hands a name to the caller: *lpcch is the buffer's size with the NUL on entry, the length
// without it on return; ERROR_MORE_DATA (nothing changed) when it does not fit.
LSTATUS PutName(std::string_view Name, char* lpName, DWORD* lpcch);

}  // namespace zuv::win::registry_rules
