/*
 * Moves raw resource bytes between modules, streams, files and picture controls, and strips the
 * resources of an executable. Adding a stream only queues it in an update that the caller began
 * and must end, while RemoveVersionInfo begins and commits its own. The readers differ on a
 * missing resource: LoadResStr returns an empty string, the TResourceStream users raise.
 */
#include "zuvedazaro/media/exeresources.h"

#include <algorithm>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/files/atomicfile.h"
#include "zuvedazaro/platform/win/files/fileops.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/resources/resources.h"

namespace zuv::kelfunction {

namespace {
constexpr int32_t kChunk = 256;
}  // namespace

bool UpdateStreamToResource(win::HANDLE Update, rtl::TStream* Stream, const AnsiString& ResName) {
  Stream->SetPosition(0);
  const int64_t size = Stream->Size();
  if (size > 0xFFFFFFFFll) {
    throw rtl::Exception("UpdateStreamToResource: the stream is too large for a resource");
  }
  std::vector<unsigned char> buffer(static_cast<size_t>(std::max<int64_t>(size, 0)));
  size_t got = 0;
  for (;;) {
    // With 600 bytes the reads ask for 256, 256 and 88, and the short one ends the loop. With 512
    // a third read asks for 0 bytes and ends it.
    const auto want = static_cast<int32_t>(std::min<size_t>(kChunk, buffer.size() - got));
    const int32_t n = Stream->Read(buffer.data() + got, want);
    got += static_cast<size_t>(std::max(n, 0));
    if (n < kChunk) break;
  }
  static const unsigned char kNothing = 0;  // an empty resource, not a deletion
  const void* data = buffer.empty() ? &kNothing : buffer.data();
  return win::UpdateResourceA(Update, win::RT_RCDATA, ResName.c_str(), 0, data,
                              static_cast<win::DWORD>(buffer.size())) != 0;
}

bool RemoveVersionInfo(const AnsiString& FileName) {
  // TRUE drops the existing resources, so committing without adding anything leaves the file with
  // none.
  const win::HANDLE h = win::BeginUpdateResourceA(FileName.c_str(), win::TRUE);
  return h != 0 && win::EndUpdateResourceA(h, win::FALSE) != 0;
}

AnsiString LoadResStr(const AnsiString& ResName) {
  const win::HMODULE module = rtl::FindResourceHInstance(rtl::HInstance);
  const win::HRSRC info = win::FindResourceA(module, ResName.c_str(), win::RT_RCDATA);
  if (info == 0) return AnsiString();
  const auto* p = static_cast<const char*>(win::LockResource(win::LoadResource(module, info)));
  // The explicit size keeps embedded zero bytes and needs no terminator in the resource.
  return p == nullptr ? AnsiString() : AnsiString(p, win::SizeofResource(module, info));
}

void SaveResFile(const AnsiString& ResName, const AnsiString& FileName) {
  // Opening the resource first means a missing one raises before the existing file is deleted.
  rtl::TResourceStream res(rtl::HInstance, ResName, win::RT_RCDATA);
  if (win::FileExistsWin(FileName) && !win::DeleteFileA(FileName.c_str())) return;
  win::WriteWholeFileA(FileName.c_str(), res.Memory(), static_cast<size_t>(res.Size()));
}

void LoadJpgRes(vcl::TImage* Image, win::HMODULE Instance, const AnsiString& ResName) {
  rtl::TResourceStream res(Instance, ResName, win::RT_RCDATA);
  vcl::TGraphic* graphic = Image ? Image->Picture()->Graphic() : nullptr;
  if (!graphic) {
    throw rtl::EInvalidGraphicOperation("The picture holds no graphic to load the resource " +
                                        ResName + " into");
  }
  graphic->LoadFromStream(&res);
}

}  // namespace zuv::kelfunction
