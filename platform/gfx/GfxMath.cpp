// Matrix helpers.
#include "platform/gfx/GfxMath.h"

#include <cmath>

namespace plat::gfx {

Mat4 orthoLH(float w, float h, float zn, float zf) {
  Mat4 r;
  r.m[0][0] = 2.f / w;
  r.m[1][1] = 2.f / h;
  r.m[2][2] = 1.f / (zf - zn);
  // Depth runs from 0 at zn to 1 at zf: with 1 and 101, z = 101 gives 101/100 - 1/100 = 1. Equal
  // planes would divide by zero.
  r.m[3][2] = zn / (zn - zf);
  r.m[3][3] = 1.f;
  return r;
}

Mat4 transform2D(Vec2 scale, float rotation, Vec2 translation) {
  float c = std::cos(rotation), s = std::sin(rotation);
  Mat4 r = Mat4::identity();
  r.m[0][0] = scale.x * c;
  r.m[0][1] = scale.x * s;
  r.m[1][0] = -scale.y * s;
  r.m[1][1] = scale.y * c;
  r.m[3][0] = translation.x;
  r.m[3][1] = translation.y;
  return r;
}

// With row vectors the product applies a first, then b. The sum goes into a separate matrix, so m
// = m * n works.
Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float v = 0;
      for (int k = 0; k < 4; ++k) v += a.m[i][k] * b.m[k][j];
      r.m[i][j] = v;
    }
  return r;
}

}  // namespace plat::gfx
