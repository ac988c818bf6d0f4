// Device resources: surfaces (pixel rectangles in one format), textures (a chain of
// surface levels) and vertex buffers. Each owns its memory; the device keeps a bound
// texture or vertex buffer alive while it is bound, as a reference would.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace plat::gfx {

struct LockedRect {
  int32_t pitch = 0;
  uint8_t* bits = nullptr;
};

// Lock flags the engine passes; all locks here are immediate, the flags change nothing.
constexpr uint32_t kLockNoSysLock = 0x800, kLockDiscard = 0x2000;

// Counts live resources of the default pool so a reset can refuse while any exist.
class DefaultPoolToken {
 public:
  DefaultPoolToken() = default;
  explicit DefaultPoolToken(std::shared_ptr<int> counter);
  DefaultPoolToken(DefaultPoolToken&& o) noexcept : counter_(std::move(o.counter_)) {}
  DefaultPoolToken& operator=(DefaultPoolToken&& o) noexcept;
  ~DefaultPoolToken();

 private:
  std::shared_ptr<int> counter_;
};

class Surface {
 public:
  Surface(uint32_t width, uint32_t height, Fmt format, Pool pool, DefaultPoolToken token = {});
  Surface(Surface&&) noexcept = default;
  Surface& operator=(Surface&&) noexcept = default;

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  Fmt format() const { return format_; }
  Pool pool() const { return pool_; }
  uint32_t pitch() const { return pitch_; }

  // Locks the whole surface or a rectangle of it (block-aligned for block formats).
  int32_t lock(LockedRect& out, const Rect* rect = nullptr, uint32_t flags = 0);
  int32_t unlock();
  bool locked() const { return locked_; }

  // Direct access for the device and the loaders.
  uint8_t* bits() { return bytes_.data(); }
  const uint8_t* bits() const { return bytes_.data(); }
  void markChanged() { mirrorValid_ = false; }

  // The pixel at (x, y) as ARGB, and the whole surface as an image.
  uint32_t pixel(uint32_t x, uint32_t y) const;
  Image toImage() const;

  // The surface as tightly packed ARGB texels for sampling; rebuilt after a change.
  const uint32_t* texels() const;

 private:
  uint32_t width_, height_;
  Fmt format_;
  Pool pool_;
  uint32_t pitch_;
  std::vector<uint8_t> bytes_;
  bool locked_ = false;
  mutable std::vector<uint32_t> mirror_;
  mutable bool mirrorValid_ = false;
  DefaultPoolToken token_;
};

struct TextureData {
  Fmt format = Fmt::Unknown;
  Pool pool = Pool::Managed;
  std::vector<Surface> levels;
  DefaultPoolToken token;
};

class Texture {
 public:
  explicit Texture(std::shared_ptr<TextureData> data) : data_(std::move(data)) {}

  uint32_t levels() const { return uint32_t(data_->levels.size()); }
  Fmt format() const { return data_->format; }
  Pool pool() const { return data_->pool; }
  uint32_t width(uint32_t level = 0) const;
  uint32_t height(uint32_t level = 0) const;
  int32_t lock(uint32_t level, LockedRect& out, const Rect* rect = nullptr, uint32_t flags = 0);
  int32_t unlock(uint32_t level);
  // The surface of one level (owned by the texture), or null when out of range.
  Surface* level(uint32_t i);
  const Surface* level(uint32_t i) const;

  const std::shared_ptr<TextureData>& data() const { return data_; }

 private:
  std::shared_ptr<TextureData> data_;
};

struct VertexData {
  uint32_t fvf = 0;
  Pool pool = Pool::Managed;
  std::vector<uint8_t> bytes;
  DefaultPoolToken token;
};

class VertexBuffer {
 public:
  explicit VertexBuffer(std::shared_ptr<VertexData> data) : data_(std::move(data)) {}
  uint32_t size() const { return uint32_t(data_->bytes.size()); }
  uint32_t fvf() const { return data_->fvf; }
  // Locks size bytes from offset (size 0: to the end); a range past the end fails.
  int32_t lock(uint32_t offset, uint32_t size, void*& out, uint32_t flags = 0);
  int32_t unlock();
  const std::shared_ptr<VertexData>& data() const { return data_; }

 private:
  std::shared_ptr<VertexData> data_;
};

}  // namespace plat::gfx
