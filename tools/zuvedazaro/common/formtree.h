// The controls of a component tree as an indented tree: each control with its class, its
// bounds (left, top, width, height) and its published properties, the children by parent.
// Shared by the form command and the tour.
#pragma once

#include <ostream>

#include "zuvedazaro/platform/rtl/component.h"

namespace zuv::cli {

// Root and, below it, the controls whose parent it is (recursively); components that are not
// controls are listed under their owner. With Properties false only names, classes and bounds
// are printed.
void PrintControlTree(std::ostream& Out, rtl::TComponent* Root, bool Properties = true);

}  // namespace zuv::cli
