// Writers of the engine's texture files: DDS pictures, ".stx" textures (a DDS file whose
// first five bytes are overwritten) and ".spt" tiled sheets (a grid of ".stx" tiles and
// the size of the whole picture).
#pragma once

#include <cstdint>
#include <vector>

namespace mkdata {

// A DDS file of A8R8G8B8 pixels (0xAARRGGBB, rows top to bottom), one level.
std::vector<uint8_t> MakeDds(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
// The same as an ".stx" texture: the first five bytes hidden.
std::vector<uint8_t> MakeStx(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
// A sheet of a width x height picture cut into tiles of tileWidth x tileHeight, column by
// column and top to bottom within a column. A tile of the last, partial column or row
// keeps the full tile size with the picture's part at its top-left and the rest
// transparent, as the sheet loader expects.
std::vector<uint8_t> MakeSpt(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                             uint32_t tileWidth, uint32_t tileHeight);

}  // namespace mkdata
