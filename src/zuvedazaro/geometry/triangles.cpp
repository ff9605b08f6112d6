/*
 * Finds a missing side of a right triangle by Pythagoras, narrowing only the final root: legs 3
 * and 4 give 5.
 */
#include "zuvedazaro/geometry/triangles.h"

#include "zuvedazaro/geometry/arith.h"

namespace zuv::kelfunction {

using rtl::Extended;

float RightAngleBevel(float A, float B) {
  const Extended a = A, b = B;
  return static_cast<float>(geometry_detail::Sqrt(a * a + b * b));
}

float RightAngleSide(float C, float A) {
  const Extended c = C, a = A;
  return static_cast<float>(geometry_detail::Sqrt(c * c - a * a));
}

}  // namespace zuv::kelfunction
