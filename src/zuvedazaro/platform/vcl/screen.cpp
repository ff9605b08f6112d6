#include "zuvedazaro/platform/vcl/screen.h"

namespace zuv::vcl {

TScreen* TScreenRef::Get() {
  // Never freed: any thread may set the cursor during the program's shutdown.
  static TScreen* const screen = new TScreen();
  return screen;
}

}  // namespace zuv::vcl
