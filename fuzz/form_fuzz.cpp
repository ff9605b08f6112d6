// The component reader on arbitrary bytes with the control classes: a form stream reads into a
// form or raises EReadError, whatever its parents, bounds, scroll ranges and references say,
// and the control tree it leaves can be printed and destroyed.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "zuvedazaro/kelScrollControl.h"
#include "zuvedazaro/platform/rtl/filer.h"
#include "zuvedazaro/platform/vcl/controls.h"
#include "zuvedazaro/platform/vcl/stdctrls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv::rtl;
  RegisterClass(zuv::kelScrollControl::TkelScrollControl::StaticClass());
  RegisterClass(zuv::vcl::TEdit::StaticClass());
  TMemoryStream input;
  if (Size > 0) input.WriteBuffer(Data, static_cast<int32_t>(Size));
  try {
    input.SetPosition(0);
    zuv::vcl::TForm root(nullptr);
    ReadComponent(&input, &root);
    root.Realign();
  } catch (const EReadError&) {
  }
  try {
    input.SetPosition(0);
    std::unique_ptr<TComponent> made(ReadComponent(&input, nullptr));
  } catch (const EReadError&) {
  }
  return 0;
}
