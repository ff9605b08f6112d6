// Internal to shell links (shelllink.cpp): what the shell-link object of each host shares with
// the link format code. Not part of the library's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zuvedazaro/platform/rtl/interfaces.h"
#include "zuvedazaro/platform/win/shell/shelllink.h"

namespace zuv::win::host {

// The most a 16-bit count of a link can hold.
inline constexpr size_t kMaxLinkCount = 0xFFFF;

// Copies the ANSI code page text Text, cut to at most Size - 1 bytes at a character boundary,
// and a NUL into Buffer (Size at least 1).
void CopyLinkText(std::string_view Text, char* Buffer, int32_t Size);
// HRESULT_FROM_WIN32 of the last error (ERROR_GEN_FAILURE when there is none).
HRESULT LastErrorResult();

// The COM identity both hosts' link objects share: one reference count, answering for
// IShellLinkA (also as IInterface) and IPersistFile.
class ShellLinkObjectBase : public rtl::TInterfacedObject, public IShellLinkA, public IPersistFile {
 public:
  HRESULT QueryInterface(const rtl::TGUID& Iid, void** Obj) override;
  int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
  int32_t _Release() override { return TInterfacedObject::_Release(); }
};

}  // namespace zuv::win::host
