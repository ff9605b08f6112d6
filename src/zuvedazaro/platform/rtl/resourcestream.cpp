// TResourceStream and the library's module handle, over the module resources of the Win32
// layer.
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/resources/resources.h"

namespace zuv::rtl {

const intptr_t HInstance = win::BuiltinModule();

intptr_t FindResourceHInstance(intptr_t Instance) { return Instance; }

// The text serves both as the lookup name and as the name in the error message.
TResourceStream::TResourceStream(intptr_t Instance, const AnsiString& ResName, const char* ResType)
    : TResourceStream(Instance, ResName.c_str(), ResName, ResType) {}

// Shown is separate because Name may be a MAKEINTRESOURCEA value, a number carried in a pointer
// that cannot be printed as text.
TResourceStream::TResourceStream(intptr_t Instance, const char* Name, const AnsiString& Shown,
                                 const char* ResType) {
  const win::HRSRC info = win::FindResourceA(Instance, Name, ResType);
  if (info == 0) throw EResNotFound("Resource " + Shown + " not found");
  const void* data = win::LockResource(win::LoadResource(Instance, info));
  // The stream borrows the module's bytes and does not free them. The cast only fits SetPointer's
  // signature; Write is overridden to raise.
  SetPointer(const_cast<void*>(data), win::SizeofResource(Instance, info));
}

std::unique_ptr<TResourceStream> TResourceStream::CreateFromID(intptr_t Instance, int32_t ResID,
                                                               const char* ResType) {
  // Uses new directly because this constructor is private and std::make_unique could not call it.
  return std::unique_ptr<TResourceStream>(new TResourceStream(
      Instance, win::MAKEINTRESOURCEA(static_cast<win::WORD>(ResID)), std::to_string(ResID),
      ResType));
}

int32_t TResourceStream::Write(const void*, int32_t) {
  throw EStreamError("Can't write to a read-only resource stream");
}

}  // namespace zuv::rtl
