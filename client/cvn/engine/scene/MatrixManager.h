// Shared quad buffers: MatrixManager hands out quad slots of large shared vertex
// buffers (4000 quads each, managed pool); CMatrix owns one slot per sprite, writes its
// four vertices, changes their colour, alpha and depth in place and draws them.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "platform/gfx/Device.h"

namespace Vorn {

// One vertex of a quad: position, diffuse colour (bytes blue, green, red, alpha), uv.
#pragma pack(push, 1)
struct QuadVertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};
#pragma pack(pop)
static_assert(sizeof(QuadVertex) == 24);

constexpr uint32_t kQuadsPerBuffer = 4000;
constexpr uint32_t kQuadBytes = 4 * sizeof(QuadVertex);              // 96
constexpr uint32_t kQuadBufferBytes = kQuadsPerBuffer * kQuadBytes;  // 384000

struct QuadSlot {
  uint32_t buffer = 0;
  uint32_t quad = 0;
  bool allocated = false;
};

class MatrixManager {
 public:
  static MatrixManager& GetInstance();
  virtual ~MatrixManager();

  bool AllocQuad(QuadSlot& slot);
  bool FreeQuad(const QuadSlot& slot);
  plat::gfx::VertexBuffer* GetBuffer(const QuadSlot& slot) const;
  size_t BufferCount() const { return buffers_.size(); }

 private:
  struct BufferRecord {
    std::unique_ptr<plat::gfx::VertexBuffer> buffer;
    std::set<int32_t> free;
  };
  bool AddBuffer();
  std::vector<BufferRecord> buffers_;
};

class CMatrix {
 public:
  CMatrix() = default;
  virtual ~CMatrix();
  CMatrix(const CMatrix&) = delete;
  CMatrix& operator=(const CMatrix&) = delete;

  virtual bool Release();
  virtual void SetDepth(float z);
  virtual void SetTransparency(int32_t percent);
  virtual void SetColor(int32_t r, int32_t g, int32_t b);
  virtual void BindStream();
  virtual void DrawQuad();

  bool SetGeometry(float width, float height, float left, float top, float right, float bottom);
  int32_t GetTransparency() const { return transparency_; }

  // The quad's four vertices, locked for writing (null when no slot or the lock fails);
  // Unlock after use.
  QuadVertex* Lock();
  void Unlock();

  const QuadSlot& Slot() const { return slot_; }
  plat::gfx::VertexBuffer* Buffer() const { return buffer_; }
  int32_t Alpha() const { return alpha_; }
  float Depth() const { return depth_; }

 private:
  plat::gfx::VertexBuffer* buffer_ = nullptr;
  QuadSlot slot_;
  int32_t transparency_ = 0;
  int32_t alpha_ = 255;
  int32_t red_ = 255, green_ = 255, blue_ = 255;
  float depth_ = 0.5f;
};

}  // namespace Vorn
