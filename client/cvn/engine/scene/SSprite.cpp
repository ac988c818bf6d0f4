// Loading, placing and drawing tiled sprite sheets.
#include "client/cvn/engine/scene/SSprite.h"

#include <cstring>

#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/gfx/GfxMath.h"

namespace Vorn {

using namespace plat::gfx;

// Walks the length-prefixed tiles in file order, a whole column at a time, and appends to `tiles`
// without clearing it. Each recorded offset points past the length field, straight at the tile's
// data.
bool ParseSptTiles(std::span<const uint8_t> file, const SptHeader& header, std::vector<SptTile>& tiles) {
  size_t offset = sizeof(SptHeader);
  // Each tile read takes at least its 4 length bytes, so the walk ends with the file; a
  // sheet without rows (or columns) has no tiles and must not walk its other count.
  if (header.columns == 0 || header.rows == 0) return true;
  for (uint32_t c = 1; c <= header.columns; ++c)
    for (uint32_t r = 1; r <= header.rows; ++r) {
      // This check also protects the subtraction below, which is unsigned and would wrap if fewer
      // than 4 bytes were left. In a 40-byte file the first length field ends at 32, so the tile
      // may have at most 8 bytes.
      if (offset + 4 >= file.size()) return false;
      uint32_t length = 0;
      std::memcpy(&length, file.data() + offset, 4);
      // Comparing with the remaining bytes, instead of adding the length to the offset, keeps a
      // huge length from overflowing the sum.
      if (length > file.size() - offset - 4) return false;
      tiles.push_back({c, r, offset + 4, length});
      offset += 4 + size_t(length);
    }
  return true;
}

SSprite::~SSprite() {
  // Virtual calls in a destructor no longer reach derived classes; the qualified name makes plain
  // which version runs.
  SSprite::Unload();
}

void SSprite::Unload() {
  // Destroying the tile sprites gives up their textures. The header keeps its old values, which do
  // no harm while there are no tiles to lay out.
  tiles_.clear();
  file_.clear();
  Sprite::Unload();
}

namespace {
// Grid divisions of a partial last column or row: the tile shows the left (top) 1/k of
// its texture. A header asking for more tiles than the picture needs would leave no
// remainder; such tiles are shown whole.
uint32_t PartialGrid(uint32_t index, uint32_t tile, uint32_t whole) {
  // The index is 1-based, and the product of two 32-bit values needs 64 bits. For a width of 600
  // and tiles of 256, column 3 ends at 768 and starts at 512, so 88 pixels remain and 256 / 88
  // gives 2 divisions. The shown half, 128 pixels, still covers the 88.
  const uint64_t end = uint64_t(index) * tile;
  if (end <= whole) return 1;
  const uint64_t before = uint64_t(index - 1) * tile;
  // Without this the difference below could be zero or wrap around.
  if (before >= whole) return 1;
  return uint32_t(tile / (whole - before));
}
}  // namespace

bool SSprite::LoadGrid(const std::u16string& file, uint32_t, uint32_t, bool colourKey) {
  Unload();
  file_ = file;
  secondsPerFrame_ = 0;
  columns_ = rows_ = frameCount_ = firstFrame_ = lastFrame_ = 1;
  currentFrame_ = 0;
  texture_ = nullptr;
  loops_ = loopsDone_ = 0;
  ByteBuffer bytes;
  if (!GetzPak().GetFileAsStreamW(file, bytes)) return false;
  // More than 32 bytes means the 28-byte header, the first length field and at least one byte of
  // data are present, so the copy below stays in bounds.
  if (bytes.size() <= 32) {
    GetHtmlLog().ErrorText(u"<li>SSprite 文件大小不符。" + file);
    return false;
  }
  std::memcpy(&header_, bytes.data(), sizeof header_);
  // Four bytes are compared, so the terminating zero is part of the magic.
  if (std::memcmp(header_.magic, "SPT", 4) != 0) {
    // A wrong magic need not contain a zero, so the length is capped at the field's 4 bytes.
    std::string lead(header_.magic, strnlen(header_.magic, 4));
    GetHtmlLog().Error(u"<li>SSprite 文件头不符。%s", AnsiToWide(lead).c_str());
    return false;
  }
  texWidth_ = header_.tileWidth, texHeight_ = header_.tileHeight;
  frameWidth_ = width_ = header_.width;
  frameHeight_ = height_ = header_.height;
  const std::u16string base = GetFileName(file, false, true);
  std::vector<SptTile> table;
  // An incomplete table does not stop the load here: the tiles found before the break are still
  // created, and the failure is reported after the loop.
  const bool complete = ParseSptTiles(bytes, header_, table);
  for (const SptTile& t : table) {
    const std::u16string tileName =
        base + IntToWString(int(t.column)) + u"A" + IntToWString(int(t.row)) + u".stx";
    const uint32_t gridColumns = PartialGrid(t.column, header_.tileWidth, header_.width);
    const uint32_t gridRows = PartialGrid(t.row, header_.tileHeight, header_.height);
    const ByteBuffer tileBytes(bytes.begin() + std::ptrdiff_t(t.offset),
                               bytes.begin() + std::ptrdiff_t(t.offset + t.length));
    const std::string narrow = WideToNarrow(tileName);
    // A tile's bytes exist only inside the sheet, so they are offered as a temporary package file
    // and loaded by the ordinary sprite path. The registration is removed before the result is
    // checked, so a failed tile leaves no entry behind.
    GetzPak().RegisterMemoryFile(narrow, tileBytes);
    tiles_.push_back(std::make_unique<Sprite>());
    const bool ok = tiles_.back()->LoadGrid(tileName, gridColumns, gridRows, colourKey);
    GetzPak().UnregisterMemoryFile(narrow);
    if (!ok) return false;
  }
  if (!complete) return false;
  minFilter_ = magFilter_ = 1;
  // Reached only when every tile has loaded; Draw skips a sheet that is not marked loaded.
  shown_ = loaded_ = true;
  return true;
}

void SSprite::SetPosition(float x, float y) {
  x_ = x, y_ = y;
  const float bw = float(GetDisplayState().width), bh = float(GetDisplayState().height);
  // Converts a top-left position with y downwards into the centre of the sheet, measured from the
  // screen centre with y upwards. On a 640 x 320 display a 600 x 300 sheet at (0, 0) gets (-20,
  // 10).
  translation_.x = x - bw / 2 + float(width_) / 2;
  translation_.y = bh / 2 - y - float(height_) / 2;
  RebuildWorldMatrix();
  // The tiles are laid out as if the sheet were centred on the screen, whatever its position. Draw
  // then applies the sheet's own matrix, so x and y must not be added here too.
  const float startX = bw / 2 - float(frameWidth_) / 2, startY = bh / 2 - float(frameHeight_) / 2;
  float tx = startX, ty = startY;
  uint32_t count = 0;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    Sprite& tile = *tiles_[i];
    tile.SetPosition(tx, ty);
    ++count;
    if (i + 1 < tiles_.size()) ty += float(tile.GetHeight());
    // Tiles are stored by column, so after a full column the pen moves right by the width of its
    // last tile and returns to the top.
    if (count == header_.rows) {
      count = 0;
      tx += float(tile.GetWidth());
      ty = startY;
    }
  }
  if (stretch_) StretchToScreen(keepSquare_);
}

// This setter and the next three reach just the tiles that exist now. A later load creates new
// sprites, so the values have to be set again.
void SSprite::SetDepth(float z) {
  for (auto& t : tiles_) t->SetDepth(z);
}
void SSprite::SetTransparency(int32_t percent) {
  for (auto& t : tiles_) t->SetTransparency(percent);
}
void SSprite::SetColor(int32_t r, int32_t g, int32_t b) {
  for (auto& t : tiles_) t->SetColor(r, g, b);
}
void SSprite::SetTextureFilter(uint32_t minFilter, uint32_t magFilter, uint32_t address) {
  for (auto& t : tiles_) t->SetTextureFilter(minFilter, magFilter, address);
}
void SSprite::SetBlendMode(int32_t mode) {
  blendMode_ = mode;
  for (auto& t : tiles_) t->SetBlendMode(mode);
}

void SSprite::Draw() {
  if (!loaded_ || !shown_) return;
  UpdateSpin();
  for (auto& t : tiles_) {
    // The tile matrix must be rebuilt in each frame, because the product stored below replaces it
    // and the sheet's transform would otherwise pile up. The tile's matrix stands on the left, so
    // its place in the sheet applies first and the sheet's motion second.
    t->RebuildWorldMatrix();
    t->SetWorldMatrix(t->GetWorldMatrix() * world_);
    t->Draw();
  }
}

}  // namespace Vorn
