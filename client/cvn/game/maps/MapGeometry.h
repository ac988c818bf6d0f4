// Plane geometry shared by the maps and the battle screen: two distances, polar offsets and
// the direction from one point to another. Screen coordinates: x grows to the right, y
// downwards; angles are radians and grow clockwise on the screen.
#pragma once

#include <cstdint>

// The distance between two integer points through FastSqrt. The squared sum is formed in
// 64 bits, so far-apart points give a sensible value instead of a wrapped one.
float IntDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// A fast approximation of the square root (within about 3 per cent; 0 gives about 4e-20).
float FastSqrt(float x);
// The distance between two points.
float Distance(float x1, float y1, float x2, float y2);
// The x and y of the point at `angle` and `radius` around a centre coordinate.
float PolarX(float centre, float radius, float angle);
float PolarY(float centre, float radius, float angle);
// The direction from point 1 to point 2 in [0, 2 pi): 0 right, pi/2 down, pi left. Two
// equal points have no direction and give 0.
float AngleTo(float x1, float y1, float x2, float y2);
