// Small helpers for tests that draw through the device: a windowed device on a tiny
// back buffer, screen-space quads in the sprite vertex layout, and picture files.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/GfxMath.h"

namespace plat::gfx::testing {

struct SpriteVertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 24);

// A windowed device of w x h in the given back-buffer format with a D16 depth buffer,
// world and view identity and an orthographic projection of the back-buffer size.
inline std::unique_ptr<Device> makeDevice(uint32_t w, uint32_t h, Fmt fmt = Fmt::X8R8G8B8) {
  PresentParams pp;
  pp.windowed = true;
  pp.backBufferWidth = w;
  pp.backBufferHeight = h;
  pp.backBufferFormat = fmt;
  pp.swapEffect = kSwapDiscard;
  pp.enableAutoDepthStencil = true;
  pp.autoDepthStencilFormat = Fmt::D16;
  std::unique_ptr<Device> dev;
  auto sys = System::create(kSdkVersion);
  if (!sys || failed(sys->createDevice(0, 1, kHardwareVertexProcessing, pp, dev))) return nullptr;
  dev->state().projection = orthoLH(float(w), float(h), 0.f, 1.f);
  dev->state().lighting = false;
  return dev;
}

// Draws the screen rectangle (left, top)-(right, bottom) as a sprite quad: vertices in
// centred coordinates with y up, strip order bottom-left, top-left, bottom-right, top-right.
class QuadDrawer {
 public:
  explicit QuadDrawer(Device& dev) : dev_(dev) {
    dev.createVertexBuffer(96 * 64, 0, kFvfSpriteVertex, Pool::Managed, vb_);
  }
  int32_t draw(float left, float top, float right, float bottom, uint32_t color = 0xFFFFFFFF, float z = 0.5f,
               float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1, bool asList = false) {
    float hw = dev_.presentParams().backBufferWidth * 0.5f, hh = dev_.presentParams().backBufferHeight * 0.5f;
    float l = left - hw, r = right - hw, t = hh - top, b = hh - bottom;
    SpriteVertex q[4] = {{l, b, z, color, u0, v1},
                         {l, t, z, color, u0, v0},
                         {r, b, z, color, u1, v1},
                         {r, t, z, color, u1, v0}};
    void* p = nullptr;
    uint32_t slot = next_++ % 16;
    if (asList) {
      SpriteVertex list[6] = {q[0], q[1], q[2], q[2], q[1], q[3]};
      if (failed(vb_->lock(slot * 192 + 1536 * 2, 144, p))) return kFail;
      std::memcpy(p, list, sizeof list);
      vb_->unlock();
      dev_.setStreamSource(0, vb_.get(), 0, 24);
      dev_.setFvf(kFvfSpriteVertex);
      return dev_.drawPrimitive(Prim::TriangleList, (slot * 192 + 1536 * 2) / 24, 2);
    }
    if (failed(vb_->lock(slot * 96, 96, p))) return kFail;
    std::memcpy(p, q, sizeof q);
    vb_->unlock();
    dev_.setStreamSource(0, vb_.get(), 0, 24);
    dev_.setFvf(kFvfSpriteVertex);
    return dev_.drawPrimitive(Prim::TriangleStrip, slot * 4, 2);
  }

 private:
  Device& dev_;
  std::unique_ptr<VertexBuffer> vb_;
  uint32_t next_ = 0;
};

// A 24-bit bottom-up BMP of ARGB pixels (alpha dropped).
inline std::vector<uint8_t> makeBmp(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
  uint32_t rowBytes = (w * 3 + 3) & ~3u, size = 54 + rowBytes * h;
  std::vector<uint8_t> f(size, 0);
  auto put32 = [&](size_t o, uint32_t v) { std::memcpy(&f[o], &v, 4); };
  f[0] = 'B', f[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  f[26] = 1, f[28] = 24;
  put32(34, rowBytes * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t c = argb[size_t(h - 1 - y) * w + x];
      uint8_t* p = &f[54 + size_t(y) * rowBytes + x * 3];
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
    }
  return f;
}

// A DDS file: header for the format and size, then the given level bytes.
inline std::vector<uint8_t> makeDds(uint32_t w, uint32_t h, Fmt fmt, uint32_t mips,
                                    const std::vector<uint8_t>& data) {
  std::vector<uint8_t> f(128, 0);
  auto put32 = [&](size_t o, uint32_t v) { std::memcpy(&f[o], &v, 4); };
  std::memcpy(f.data(), "DDS ", 4);
  put32(4, 124);
  put32(8, 0x1007 | (mips > 1 ? 0x20000 : 0));
  put32(12, h);
  put32(16, w);
  put32(28, mips);
  put32(76, 32);
  switch (fmt) {
    case Fmt::Dxt1:
    case Fmt::Dxt3:
    case Fmt::Dxt5:
      put32(80, 0x4);
      put32(84, uint32_t(fmt));
      break;
    case Fmt::A4R4G4B4:
      put32(80, 0x41), put32(88, 16), put32(92, 0xF00), put32(96, 0xF0), put32(100, 0xF), put32(104, 0xF000);
      break;
    case Fmt::R5G6B5:
      put32(80, 0x40), put32(88, 16), put32(92, 0xF800), put32(96, 0x7E0), put32(100, 0x1F);
      break;
    default:  // A8R8G8B8
      put32(80, 0x41), put32(88, 32), put32(92, 0xFF0000), put32(96, 0xFF00), put32(100, 0xFF),
          put32(104, 0xFF000000u);
      break;
  }
  put32(108, 0x1000);
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

}  // namespace plat::gfx::testing
