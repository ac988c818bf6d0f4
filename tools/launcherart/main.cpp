// cvn-launcherart: draws the launcher's pictures (the main dialog's background, the
// three picture buttons in their states and the program icon) and writes them as BMP
// files named by their resource number ("155.bmp") into the folder given. The build
// runs it and builds the files into the launcher; the drawing is deterministic.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/canvas/Canvas.h"

using namespace plat::gfx;

namespace {

Colour mix(Colour a, Colour b, int num, int den) {
  auto m = [&](uint8_t x, uint8_t y) { return uint8_t((int(x) * (den - num) + int(y) * num) / den); };
  return rgb(m(redOf(a), redOf(b)), m(greenOf(a), greenOf(b)), m(blueOf(a), blueOf(b)));
}

void verticalGradient(Canvas& c, const Rect& r, Colour top, Colour bottom) {
  const int h = std::max(1, heightOf(r) - 1);
  for (int y = r.top; y < r.bottom; ++y)
    c.fill(Rect{r.left, y, r.right, y + 1}, mix(top, bottom, y - r.top, h));
}

// A disc with a soft rim, for the planet of the background and the icon.
void planet(Canvas& c, int cx, int cy, int radius, Colour light, Colour dark) {
  for (int y = -radius; y <= radius; ++y)
    for (int x = -radius; x <= radius; ++x) {
      const int d2 = x * x + y * y;
      if (d2 > radius * radius) continue;
      // Lit from the upper left.
      const int shade = std::clamp((x + y + radius * 2) * 64 / (radius * 4), 0, 64);
      c.setPixel(cx + x, cy + y, mix(light, dark, shade, 64));
    }
}

Bitmap background() {
  Bitmap b(600, 480);
  Canvas c(b);
  verticalGradient(c, b.bounds(), rgb(0x14, 0x18, 0x2A), rgb(0x4F, 0x4F, 0x5A));
  // Stars from a fixed sequence.
  uint32_t seed = 12345;
  for (int i = 0; i < 260; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int x = int((seed >> 8) % 600), y = int((seed >> 3) % 300);
    const uint8_t v = uint8_t(120 + (seed >> 24) % 136);
    c.setPixel(x, y, rgb(v, v, uint8_t(std::min(255, v + 20))));
  }
  planet(c, 80, 470, 150, rgb(0x5C, 0x7F, 0xB8), rgb(0x10, 0x18, 0x30));
  // The title.
  c.setBkMode(BkMode::Transparent);
  c.setFont(Font{u"Arial", 28, true});
  c.setTextColour(rgb(0x10, 0x10, 0x18));
  c.drawText(u"CORVANE", Rect{24, 22, 300, 80}, kTextSingleLine);
  c.setTextColour(rgb(0xE8, 0xEC, 0xF6));
  c.drawText(u"CORVANE", Rect{22, 20, 300, 80}, kTextSingleLine);
  // Panels under the server list (left), the status line and bar, and the web page.
  const Colour panel = rgb(0x1C, 0x20, 0x30), rim = rgb(0x6A, 0x74, 0x90);
  c.fill(Rect{16, 112, 284, 336}, panel);
  c.frame(Rect{16, 112, 284, 336}, rim);
  c.fill(Rect{6, 342, 284, 374}, panel);
  c.frame(Rect{6, 342, 284, 374}, rim);
  c.frame(Rect{298, 4, 596, 476}, rim);
  return b;
}

// A picture button: a rounded, lit plate with its word.
Bitmap button(int w, int h, const char16_t* text, int points, Colour top, Colour bottom, Colour ink,
              bool sunk) {
  Bitmap b(w, h, toPixel(rgb(0x4F, 0x4F, 0x5A)));
  Canvas c(b);
  const Rect plate{1, 1, w - 1, h - 1};
  verticalGradient(c, plate, sunk ? bottom : top, sunk ? top : bottom);
  c.frame(plate, rgb(0x0C, 0x0E, 0x16));
  c.frame(Rect{2, 2, w - 2, h - 2}, mix(top, rgb(255, 255, 255), 1, 3));
  // Round the corners off.
  for (const auto& [x, y] : {std::pair{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}})
    c.setPixel(x, y, rgb(0x4F, 0x4F, 0x5A));
  c.setBkMode(BkMode::Transparent);
  c.setFont(Font{u"Arial", points, true});
  const int shift = sunk ? 1 : 0;
  c.setTextColour(rgb(0, 0, 0));
  c.drawText(text, Rect{1 + shift, 1 + shift, w + 1 + shift, h + 1 + shift},
             kTextCenter | kTextVCenter | kTextSingleLine);
  c.setTextColour(ink);
  c.drawText(text, Rect{shift, shift, w + shift, h + shift}, kTextCenter | kTextVCenter | kTextSingleLine);
  return b;
}

Bitmap icon() {
  Bitmap b(32, 32, toPixel(rgb(0x14, 0x18, 0x2A)));
  Canvas c(b);
  planet(c, 16, 16, 12, rgb(0x7A, 0xA0, 0xE0), rgb(0x14, 0x20, 0x40));
  c.line(Point{2, 22}, Point{29, 10}, rgb(0xE0, 0xC0, 0x70));
  return b;
}

bool save(const std::filesystem::path& dir, int id, const Bitmap& b) {
  const auto bytes = writeBmp(b);
  std::ofstream out(dir / (std::to_string(id) + ".bmp"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cvn-launcherart FOLDER\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const Colour blueTop = rgb(0x4C, 0x86, 0xD8), blueBottom = rgb(0x1E, 0x40, 0x8A);
  const Colour hoverTop = rgb(0x72, 0xA8, 0xF0), hoverBottom = rgb(0x2E, 0x58, 0xAE);
  const Colour greyTop = rgb(0x8A, 0x8C, 0x94), greyBottom = rgb(0x5A, 0x5C, 0x64);
  const Colour white = rgb(0xF4, 0xF6, 0xFC), dim = rgb(0xB0, 0xB2, 0xB8);
  struct Button {
    int normal, hover, pressed, disabled;
    int w, h, points;
    const char16_t* text;
  };
  const Button buttons[] = {
      {180, 181, 182, 183, 173, 64, 20, u"START"},
      {177, 178, 179, 0, 81, 31, 10, u"Options"},
      {174, 175, 176, 0, 81, 31, 10, u"Cancel"},
  };
  bool ok = save(dir, 155, background()) && save(dir, 128, icon());
  for (const Button& b : buttons) {
    ok = ok && save(dir, b.normal, button(b.w, b.h, b.text, b.points, blueTop, blueBottom, white, false));
    ok = ok && save(dir, b.hover, button(b.w, b.h, b.text, b.points, hoverTop, hoverBottom, white, false));
    ok = ok && save(dir, b.pressed, button(b.w, b.h, b.text, b.points, blueTop, blueBottom, white, true));
    if (b.disabled)
      ok = ok && save(dir, b.disabled, button(b.w, b.h, b.text, b.points, greyTop, greyBottom, dim, false));
  }
  if (!ok) {
    std::fprintf(stderr, "cvn-launcherart: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
