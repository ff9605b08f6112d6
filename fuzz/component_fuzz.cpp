// The component reader and the text conversion on arbitrary bytes: they read a component or
// raise EReadError, and never crash. The classes are the streaming tests' sample components,
// which publish every kind of property.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../tests/platform/rtl/sample_component.h"
#include "zuvedazaro/platform/rtl/filer.h"
#include "zuvedazaro/platform/rtl/objtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv::rtl;
  TMemoryStream input;
  if (Size > 0) input.WriteBuffer(Data, static_cast<int32_t>(Size));
  try {
    input.SetPosition(0);
    zuv::test::TSample root(nullptr);
    ReadComponent(&input, &root);
  } catch (const EReadError&) {
  }
  try {
    input.SetPosition(0);
    std::unique_ptr<TComponent> made(ReadComponent(&input, nullptr));
  } catch (const EReadError&) {
  }
  try {
    input.SetPosition(0);
    TMemoryStream text;
    ObjectBinaryToText(&input, &text);
  } catch (const EReadError&) {
  }
  return 0;
}
