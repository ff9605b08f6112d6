// Right-triangle helpers of unit kelfunction, in single precision: the hypotenuse from two legs
// and a leg from the hypotenuse and the other leg. The rotation and line-circle crossing of
// GeoUtils rely on their single-precision results.
#pragma once

namespace zuv::kelfunction {

// sqrt(A² + B²), formed in extended precision and rounded to single.
float RightAngleBevel(float A, float B);
// sqrt(C² − A²) rounded to single; C² < A² raises EInvalidOp.
float RightAngleSide(float C, float A);

}  // namespace zuv::kelfunction
