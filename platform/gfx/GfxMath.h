// Matrix helpers of the loader library: orthographic projection, the 2D transformation
// sprites use, and multiplication (row vectors: p' = p * M).
#pragma once

#include "platform/gfx/GfxTypes.h"

namespace plat::gfx {

// Left-handed orthographic projection of a w x h view centred on the origin.
Mat4 orthoLH(float w, float h, float zn, float zf);
// Scaling, then rotation about the origin (radians, counter-clockwise with y up), then
// translation.
Mat4 transform2D(Vec2 scale, float rotation, Vec2 translation);
Mat4 operator*(const Mat4& a, const Mat4& b);

}  // namespace plat::gfx
