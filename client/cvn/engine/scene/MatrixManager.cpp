// Shared quad buffers and the per-sprite quad.
#include "client/cvn/engine/scene/MatrixManager.h"

#include <algorithm>
#include <cmath>

#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/util/HtmlLog.h"

namespace Vorn {

using namespace plat::gfx;

// Hands out quads from large shared vertex buffers and edits each one in place. A CMatrix takes a
// slot in SetGeometry, which must succeed before the setters or drawing have any effect, and gives
// it back in Release. Each setter locks just its own 96 bytes and remembers the value written, so
// that an unchanged value costs no lock. To draw, BindStream selects the whole buffer and DrawQuad
// picks the slot's vertices by index.
MatrixManager& MatrixManager::GetInstance() {
  static MatrixManager manager;
  return manager;
}

MatrixManager::~MatrixManager() = default;

bool MatrixManager::AddBuffer() {
  BufferRecord record;
  for (uint32_t i = 0; i < kQuadsPerBuffer; ++i) record.free.insert(record.free.end(), int32_t(i));
  Device* dev = GetDisplayState().device.get();
  if (!dev ||
      failed(dev->createVertexBuffer(kQuadBufferBytes, 0, kFvfSpriteVertex, Pool::Managed, record.buffer))) {
    GetHtmlLog().Error(u"<li>Create Matrix FAILED. 创建矩阵失败。 Number: %d ", int(kQuadsPerBuffer));
    return false;
  }
  buffers_.push_back(std::move(record));
  return true;
}

bool MatrixManager::AllocQuad(QuadSlot& slot) {
  // A failed call thus leaves an unallocated slot, which FreeQuad refuses.
  slot = QuadSlot{};
  for (;;) {
    for (uint32_t b = 0; b < buffers_.size(); ++b) {
      auto& freeSet = buffers_[b].free;
      if (freeSet.empty()) continue;
      slot.buffer = b;
      slot.quad = uint32_t(*freeSet.begin());
      slot.allocated = true;
      freeSet.erase(freeSet.begin());
      return true;
    }
    // The next pass finds quad 0 of the new buffer, so one extra pass is enough.
    if (!AddBuffer()) return false;
  }
}

bool MatrixManager::FreeQuad(const QuadSlot& slot) {
  if (!slot.allocated || slot.buffer >= buffers_.size() || slot.quad >= kQuadsPerBuffer) return false;
  // Inserting a number that is already free reports false, which is how a second free of the same
  // slot is detected.
  return buffers_[slot.buffer].free.insert(int32_t(slot.quad)).second;
}

VertexBuffer* MatrixManager::GetBuffer(const QuadSlot& slot) const {
  return slot.buffer < buffers_.size() ? buffers_[slot.buffer].buffer.get() : nullptr;
}

CMatrix::~CMatrix() {
  Release();
}

bool CMatrix::Release() {
  buffer_ = nullptr;
  bool freed = MatrixManager::GetInstance().FreeQuad(slot_);
  slot_ = QuadSlot{};
  return freed;
}

QuadVertex* CMatrix::Lock() {
  if (!buffer_ || !slot_.allocated) return nullptr;
  void* p = nullptr;
  // Slot 17 starts at byte 17 * 96 = 1632.
  if (failed(buffer_->lock(slot_.quad * kQuadBytes, kQuadBytes, p, 0))) return nullptr;
  return static_cast<QuadVertex*>(p);
}

void CMatrix::Unlock() {
  if (buffer_) buffer_->unlock();
}

bool CMatrix::SetGeometry(float w, float h, float left, float top, float right, float bottom) {
  if (!MatrixManager::GetInstance().AllocQuad(slot_)) return false;
  buffer_ = MatrixManager::GetInstance().GetBuffer(slot_);
  QuadVertex* v = Lock();
  if (!v) return false;
  const float hw = w / 2, hh = h / 2;
  // The order left-bottom, left-top, right-bottom, right-top lets a strip of two triangles cover
  // the quad.
  v[0] = {-hw, -hh, 0.5f, 0xFFFFFFFFu, left, bottom};
  v[1] = {-hw, hh, 0.5f, 0xFFFFFFFFu, left, top};
  v[2] = {hw, -hh, 0.5f, 0xFFFFFFFFu, right, bottom};
  v[3] = {hw, hh, 0.5f, 0xFFFFFFFFu, right, top};
  // The remembered values must match the vertices just written, or a later setter would wrongly
  // skip its write.
  transparency_ = 0;
  depth_ = 0.5f;
  red_ = green_ = blue_ = alpha_ = 255;
  Unlock();
  return true;
}

void CMatrix::SetColor(int32_t r, int32_t g, int32_t b) {
  r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255);
  if ((r == red_ && g == green_ && b == blue_) || !buffer_) return;
  // Lock before storing the new values: after a failed lock, the same call can be tried again.
  QuadVertex* v = Lock();
  if (!v) return;
  red_ = r, green_ = g, blue_ = b;
  for (int i = 0; i < 4; ++i)
    v[i].color = (v[i].color & 0xFF000000u) | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
  Unlock();
}

void CMatrix::SetTransparency(int32_t t) {
  t = std::clamp(t, 0, 100);
  if (t == transparency_ || !buffer_) return;
  QuadVertex* v = Lock();
  if (!v) return;
  transparency_ = t;
  // Single precision throughout, as the alpha values of stored layouts were made with.
  const volatile float factor = 2.55f;
  // Rounding to single precision comes before truncation: 100 * 2.55f gives 255, where double
  // precision would give 254. For t = 50 the result is 127.
  const volatile float product = float(100 - t) * factor;
  alpha_ = int32_t(product);
  for (int i = 0; i < 4; ++i) v[i].color = (v[i].color & 0x00FFFFFFu) | uint32_t(alpha_) << 24;
  Unlock();
}

void CMatrix::SetDepth(float z) {
  if (std::fabs(z - depth_) < 0.00001f) return;
  z = std::clamp(z, 0.f, 1.f);
  if (!buffer_) return;
  QuadVertex* v = Lock();
  if (!v) return;
  depth_ = z;
  for (int i = 0; i < 4; ++i) v[i].z = z;
  Unlock();
}

void CMatrix::BindStream() {
  // 24 is sizeof(QuadVertex).
  if (buffer_ && GetDisplayState().device) GetDisplayState().device->setStreamSource(0, buffer_, 0, 24);
}

void CMatrix::DrawQuad() {
  if (slot_.allocated && GetDisplayState().device)
    GetDisplayState().device->drawPrimitive(Prim::TriangleStrip, slot_.quad * 4, 2);
}

}  // namespace Vorn
