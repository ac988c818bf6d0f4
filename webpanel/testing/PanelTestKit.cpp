// The service-panel installation for tests.
#include "webpanel/testing/PanelTestKit.h"

#include <fstream>

namespace pnlmtest {

namespace gfx = plat::gfx;

gfx::Bitmap PanelSkin(int32_t width, int32_t height) {
  gfx::Bitmap b(width, height, 0x808080);
  // At 396 x 385 the loops visit (0,0), (395,0), (0,384) and (395,384). With a side of 1 both ends
  // are the same pixel, which is simply set twice.
  for (int32_t y : {0, height - 1})
    for (int32_t x : {0, width - 1})
      if (x >= 0 && y >= 0) b.set(x, y, 0xFF00FF);
  return b;
}

gfx::Bitmap CloseButtonStrip(int32_t frame) {
  const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
  gfx::Bitmap b(frame * 4, frame);
  // Frame i starts at column i * frame: with 20 the blue one covers columns 40 to 59 and has its
  // magenta pixel at (40,0).
  for (int i = 0; i < 4; ++i)
    for (int32_t y = 0; y < frame; ++y)
      for (int32_t x = 0; x < frame; ++x) b.set(i * frame + x, y, (x == 0 && y == 0) ? 0xFF00FF : colours[i]);
  return b;
}

std::filesystem::path WebCtrlLibrary() {
  return PNWEBCTRL_FILE;
}

void WriteBmp(const std::filesystem::path& file, const gfx::Bitmap& bitmap) {
  // A file stream creates no folders, so without this the open would fail and nothing would be
  // written.
  std::filesystem::create_directories(file.parent_path());
  const std::vector<uint8_t> bytes = gfx::writeBmp(bitmap);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void InstallPanel(const std::filesystem::path& folder, std::string_view config) {
  std::filesystem::create_directories(folder);
  // Binary mode and the explicit size keep the bytes as given, CR LF pairs included.
  std::ofstream(folder / "LMConfig.dat", std::ios::binary)
      .write(config.data(), std::streamsize(config.size()));
  WriteBmp(folder / "LM" / "LMMainWnd.bmp", PanelSkin(396, 385));
  WriteBmp(folder / "LM" / "LMCloseBtn.bmp", CloseButtonStrip(20));
  // A library file is replaced, never rewritten: a process that has the old one loaded
  // keeps running its pages.
  const std::filesystem::path copy = folder / "PNWebCtrlPNLM.so.new";
  // Overwriting accepts a ".new" file left by an interrupted run.
  std::filesystem::copy_file(WebCtrlLibrary(), copy, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(copy, folder / "PNWebCtrlPNLM.so");
}

}  // namespace pnlmtest
