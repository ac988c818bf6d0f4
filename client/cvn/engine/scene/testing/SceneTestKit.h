// Tests: a software device installed in the display state, with the 2D sprite state,
// and package files served from memory.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "platform/gfx/GfxMath.h"
#include "platform/gfx/testing/GfxTestKit.h"

namespace Vorn::testing {

// The fixed state of a 2D sprite renderer with centred coordinates, y upward.
inline void ApplySpriteState(plat::gfx::Device& dev, uint32_t w, uint32_t h) {
  using namespace plat::gfx;
  FixedState& s = dev.state();
  s.world = s.view = Mat4::identity();
  s.projection = orthoLH(float(w), float(h), 0.f, 1.f);
  s.alphaBlend = true;
  s.srcBlend = Blend::SrcAlpha;
  s.dstBlend = Blend::InvSrcAlpha;
  s.zEnable = true;
  s.alphaTest = true;
  s.lighting = false;
  s.alphaOp = StageOp::Modulate;
  s.texTransform = TexTransform::Count2;
}

// A device of w x h installed in the display state for the object's lifetime, with the
// sprite renderer's fixed state.
class SceneDevice {
 public:
  SceneDevice(uint32_t w, uint32_t h, uint8_t colourDepth = 32,
              plat::gfx::Fmt fmt = plat::gfx::Fmt::X8R8G8B8) {
    DisplayState& d = GetDisplayState();
    d.device = plat::gfx::testing::makeDevice(w, h, fmt);
    device_ = d.device.get();
    d.width = int32_t(w), d.height = int32_t(h);
    d.presentation = device_->presentParams();
    d.colourDepth = colourDepth;
    ApplySpriteState(*device_, w, h);
  }
  ~SceneDevice() { GetDisplayState().device.reset(); }
  SceneDevice(const SceneDevice&) = delete;
  SceneDevice& operator=(const SceneDevice&) = delete;
  plat::gfx::Device& operator*() { return *device_; }
  plat::gfx::Device* operator->() { return device_; }
  // The back buffer's pixel at (x, y) as RGB.
  uint32_t pixel(uint32_t x, uint32_t y) {
    plat::gfx::Surface* back = nullptr;
    device_->getBackBuffer(0, 0, back);
    return back->pixel(x, y) & 0xFFFFFFu;
  }

 private:
  plat::gfx::Device* device_ = nullptr;
};

// Package files served from memory while the object lives.
class MemoryFiles {
 public:
  ~MemoryFiles() {
    for (auto& f : files_) GetzPak().UnregisterMemoryFile(f.name);
  }
  void add(const std::string& name, std::vector<uint8_t> bytes) {
    files_.push_back({name, std::move(bytes)});
    GetzPak().RegisterMemoryFile(files_.back().name, files_.back().bytes);
  }

 private:
  struct File {
    std::string name;
    ByteBuffer bytes;
  };
  std::list<File> files_;
};

// A square picture of one colour as a 24-bit BMP.
inline std::vector<uint8_t> SolidBmp(uint32_t size, uint32_t argb) {
  return plat::gfx::testing::makeBmp(size, size, std::vector<uint32_t>(size_t(size) * size, argb));
}

}  // namespace Vorn::testing
