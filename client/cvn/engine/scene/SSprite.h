// Tiled sprite sheets: a ".spt" file holds a grid of ".stx" tile textures and the size
// of the whole picture; SSprite loads it into one plain sprite per tile, lays the tiles
// out edge to edge, and moves, colours and draws them as one sprite.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "client/cvn/engine/scene/Sprite.h"

namespace Vorn {

// The 28-byte header of a ".spt" file (little-endian; note height before width).
#pragma pack(push, 1)
struct SptHeader {
  char magic[4];  // "SPT" and a zero byte
  uint32_t tileHeight;
  uint32_t tileWidth;
  uint32_t columns;
  uint32_t rows;
  uint32_t width;
  uint32_t height;
};
#pragma pack(pop)
static_assert(sizeof(SptHeader) == 28);

// One tile of a sheet as the file holds it: where its ".stx" bytes lie.
struct SptTile {
  uint32_t column = 0, row = 0;  // 1-based
  size_t offset = 0, length = 0;
};

// Parses the tile table of a sheet that passed the size and magic checks; false when a
// tile length runs past the end (the tiles before it are still listed). Reads nothing
// beyond `file`.
bool ParseSptTiles(std::span<const uint8_t> file, const SptHeader& header, std::vector<SptTile>& tiles);

class SSprite : public Sprite {
 public:
  SSprite() = default;
  ~SSprite() override;

  void Unload() override;
  bool LoadGrid(const std::u16string& file, uint32_t, uint32_t, bool colourKey) override;
  void SetPosition(float x, float y) override;
  void SetDepth(float z) override;
  void SetTransparency(int32_t percent) override;
  void SetColor(int32_t r, int32_t g, int32_t b) override;
  void SetTextureFilter(uint32_t minFilter, uint32_t magFilter, uint32_t address) override;
  void SetBlendMode(int32_t mode) override;
  void SetFrame(uint32_t) override {}
  void PlayFrames(float, uint32_t, uint32_t, int32_t, float) override {}
  void StopFrames() override {}
  void Draw() override;

  const SptHeader& Header() const { return header_; }
  const std::vector<std::unique_ptr<Sprite>>& Tiles() const { return tiles_; }

 private:
  SptHeader header_{};
  std::vector<std::unique_ptr<Sprite>> tiles_;
};

}  // namespace Vorn
