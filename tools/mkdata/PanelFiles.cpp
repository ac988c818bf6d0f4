// Drawing the service panel's skin and close button.
#include "tools/mkdata/PanelFiles.h"

#include <filesystem>
#include <fstream>

#include "platform/canvas/Canvas.h"

namespace mkdata {

namespace {

namespace gfx = plat::gfx;

constexpr uint32_t kKey = 0xFF00FF;  // the panel's transparent colour

// Cuts a quarter circle of `radius` out of each corner with the key colour.
void RoundCorners(gfx::Bitmap& b, int32_t radius) {
  for (int32_t y = 0; y < radius; ++y)
    for (int32_t x = 0; x < radius; ++x) {
      const int32_t dx = radius - x, dy = radius - y;
      if (dx * dx + dy * dy <= radius * radius) continue;
      b.set(x, y, kKey);
      b.set(b.width() - 1 - x, y, kKey);
      b.set(x, b.height() - 1 - y, kKey);
      b.set(b.width() - 1 - x, b.height() - 1 - y, kKey);
    }
}

bool WriteBmpFile(const std::filesystem::path& file, const gfx::Bitmap& bitmap, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  const std::vector<uint8_t> bytes = gfx::writeBmp(bitmap);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace

gfx::Bitmap DrawPanelSkin() {
  gfx::Bitmap b(396, 385, 0);
  gfx::Canvas c(b);
  c.gradientH(gfx::Rect{0, 0, 396, 385}, gfx::rgb(24, 40, 72), gfx::rgb(36, 64, 110));
  c.gradientH(gfx::Rect{0, 0, 396, 30}, gfx::rgb(60, 96, 160), gfx::rgb(30, 52, 96));
  c.frame(gfx::Rect{0, 0, 396, 385}, gfx::rgb(150, 180, 220));
  // The page area's frame (the web control lies at 12, 33, 371 x 305).
  c.frame(gfx::Rect{11, 32, 11 + 373, 32 + 307}, gfx::rgb(110, 140, 190));
  c.fill(gfx::Rect{12, 33, 12 + 371, 33 + 305}, gfx::rgb(255, 255, 255));
  // A light mark at the title bar's left end (no text: the page carries the words).
  c.fill(gfx::Rect{12, 11, 20, 19}, gfx::rgb(235, 240, 250));
  RoundCorners(b, 8);
  return b;
}

gfx::Bitmap DrawPanelCloseButton() {
  gfx::Bitmap b(80, 20, 0);
  gfx::Canvas c(b);
  const gfx::Colour faces[4] = {gfx::rgb(70, 100, 160), gfx::rgb(100, 140, 210), gfx::rgb(40, 60, 110),
                                gfx::rgb(120, 120, 120)};
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t left = i * 20;
    c.fill(gfx::Rect{left, 0, left + 20, 20}, faces[i]);
    c.frame(gfx::Rect{left, 0, left + 20, 20}, gfx::rgb(200, 215, 240));
    const gfx::Colour ink = i == 3 ? gfx::rgb(180, 180, 180) : gfx::rgb(255, 255, 255);
    const int32_t shift = i == 2 ? 1 : 0;
    c.line(gfx::Point{left + 6 + shift, 6 + shift}, gfx::Point{left + 13 + shift, 13 + shift}, ink);
    c.line(gfx::Point{left + 13 + shift, 6 + shift}, gfx::Point{left + 6 + shift, 13 + shift}, ink);
    // Rounded corners of each frame.
    for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 19}, {19, 19}}) b.set(left + x, y, kKey);
  }
  return b;
}

bool WritePanelFiles(const std::string& outFolder, const std::string& webCtrlLibrary, std::string& error) {
  const std::filesystem::path out(outFolder);
  if (!WriteBmpFile(out / "LM" / "LMMainWnd.bmp", DrawPanelSkin(), error)) return false;
  if (!WriteBmpFile(out / "LM" / "LMCloseBtn.bmp", DrawPanelCloseButton(), error)) return false;
  if (webCtrlLibrary.empty()) return true;
  // Copied beside and renamed into place: a running program keeps the library it loaded.
  std::error_code ec;
  const std::filesystem::path copy = out / "PNWebCtrlPNLM.so.new";
  std::filesystem::copy_file(webCtrlLibrary, copy, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) std::filesystem::rename(copy, out / "PNWebCtrlPNLM.so", ec);
  if (ec) {
    error = "cannot copy " + webCtrlLibrary + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace mkdata
