// Surfaces, textures and vertex buffers.
#include "platform/gfx/Resources.h"

#include <cstring>

#include "platform/gfx/PixelFormat.h"

namespace plat::gfx {

// Keeps the bytes of surfaces, textures and vertex buffers, and counts live default-pool resources
// through tokens that share one counter. A surface lock hands out a pointer into the byte vector
// and marks the decoded ARGB copy stale, and texels() rebuilds that copy when it is next asked
// for. Textures check the level and pass the call on to that level's surface. A token counts once
// when built with a counter, moving carries that count along, and an empty token counts nothing.
DefaultPoolToken::DefaultPoolToken(std::shared_ptr<int> counter) : counter_(std::move(counter)) {
  if (counter_) ++*counter_;
}

DefaultPoolToken& DefaultPoolToken::operator=(DefaultPoolToken&& o) noexcept {
  if (this != &o) {
    // Gives up the count held so far before taking over the other's. The total is not raised,
    // since the moved count was already in it.
    if (counter_) --*counter_;
    counter_ = std::move(o.counter_);
  }
  return *this;
}

DefaultPoolToken::~DefaultPoolToken() {
  if (counter_) --*counter_;
}

Surface::Surface(uint32_t width, uint32_t height, Fmt format, Pool pool, DefaultPoolToken token)
    : width_(width),
      height_(height),
      format_(format),
      pool_(pool),
      pitch_(rowPitch(format, width)),
      bytes_(levelBytes(format, width, height)),
      token_(std::move(token)) {}

int32_t Surface::lock(LockedRect& out, const Rect* rect, uint32_t) {
  if (locked_) return kInvalidCall;
  size_t offset = 0;
  if (rect) {
    // Empty and reversed rectangles fail as well. Signs are checked first, so the casts to
    // unsigned cannot turn a negative edge into a large one.
    if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        uint32_t(rect->right) > width_ || uint32_t(rect->bottom) > height_)
      return kInvalidCall;
    if (isCompressed(format_)) {
      if ((rect->left | rect->top) & 3) return kInvalidCall;
      // Blocks are 4 by 4 pixels: left 8, top 4 in Dxt5 is one pitch plus 32 bytes.
      offset = size_t(rect->top / 4) * pitch_ + size_t(rect->left / 4) * (format_ == Fmt::Dxt1 ? 8 : 16);
    } else {
      offset = size_t(rect->top) * pitch_ + size_t(rect->left) * bytesPerPixel(format_);
    }
  }
  locked_ = true;
  mirrorValid_ = false;
  out.pitch = int32_t(pitch_);
  out.bits = bytes_.data() + offset;
  return kOk;
}

int32_t Surface::unlock() {
  if (!locked_) return kInvalidCall;
  locked_ = false;
  // Repeated here because texels() may have rebuilt the copy while the caller was still writing.
  mirrorValid_ = false;
  return kOk;
}

uint32_t Surface::pixel(uint32_t x, uint32_t y) const {
  if (x >= width_ || y >= height_) return 0;
  if (isCompressed(format_)) return texels()[size_t(y) * width_ + x];
  uint32_t out = 0;
  decodeRow(format_, bytes_.data() + size_t(y) * pitch_ + size_t(x) * bytesPerPixel(format_), &out, 1);
  return out;
}

Image Surface::toImage() const {
  Image img;
  img.width = width_;
  img.height = height_;
  img.pixels.resize(size_t(width_) * height_);
  decodeLevel(format_, bytes_.data(), pitch_, width_, height_, img.pixels.data());
  return img;
}

const uint32_t* Surface::texels() const {
  // This format already has the texel layout, so the bytes serve directly without a copy.
  if (format_ == Fmt::A8R8G8B8) return reinterpret_cast<const uint32_t*>(bytes_.data());
  if (!mirrorValid_) {
    mirror_.resize(size_t(width_) * height_);
    decodeLevel(format_, bytes_.data(), pitch_, width_, height_, mirror_.data());
    mirrorValid_ = true;
  }
  return mirror_.data();
}

uint32_t Texture::width(uint32_t level) const {
  return level < levels() ? data_->levels[level].width() : 0;
}

uint32_t Texture::height(uint32_t level) const {
  return level < levels() ? data_->levels[level].height() : 0;
}

int32_t Texture::lock(uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) {
  if (level >= levels()) return kInvalidCall;
  return data_->levels[level].lock(out, rect, flags);
}

int32_t Texture::unlock(uint32_t level) {
  if (level >= levels()) return kInvalidCall;
  return data_->levels[level].unlock();
}

Surface* Texture::level(uint32_t i) {
  return i < levels() ? &data_->levels[i] : nullptr;
}
const Surface* Texture::level(uint32_t i) const {
  return i < levels() ? &data_->levels[i] : nullptr;
}

int32_t VertexBuffer::lock(uint32_t offset, uint32_t size, void*& out, uint32_t) {
  out = nullptr;
  // The 64-bit total keeps offset plus size from wrapping around.
  uint64_t total = data_->bytes.size();
  if (offset > total) return kInvalidCall;
  if (size == 0) size = uint32_t(total - offset);
  if (uint64_t(offset) + size > total) return kInvalidCall;
  out = data_->bytes.data() + offset;
  return kOk;
}

int32_t VertexBuffer::unlock() {
  return kOk;
}

}  // namespace plat::gfx
