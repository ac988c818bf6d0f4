// Glyph font cost per character: rasterising with the real font the first time, the
// cached look-up, and drawing a page of cached text (one sprite per character, as labels
// do) side by side with drawing the same number of 16 x 16 sprites in the same frame size.
// scripts/bench compares: BM_TextFrame against BM_Sprite16Frame
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/scene/xFont.h"
#include "client/cvn/engine/util/StringUtil.h"

namespace {

using namespace Vorn;

// Both pages hold this many sprites, so the two frame benchmarks divide their time by the same
// count.
constexpr int kChars = 2000;
const std::u16string kLatin = u"The quick brown fox jumps over the lazy dog 0123456789,.;:!?";
const std::u16string kHan = u"星际舰队指挥官在银河系中建立帝国探索未知的行星与恒星资源科技研究外交贸易战斗";

// Switches between the two strings in runs of 40, Latin first, and wraps the index at the chosen
// string's length. For i = 45, 45 / 40 = 1 is odd, so the result is kHan[45 % 38], or kHan[7].
char16_t MixedChar(int i) {
  return (i / 40) % 2 ? kHan[size_t(i) % kHan.size()] : kLatin[size_t(i) % kLatin.size()];
}

// Members are destroyed in reverse order, so the font goes before the files and the device.
struct Bench {
  Vorn::testing::SceneDevice dev{1024, 768, 16};
  Vorn::testing::MemoryFiles files;
  std::unique_ptr<xFont> font;
  SceneNode* text = nullptr;
  SceneNode* sprites = nullptr;

  Bench() {
    files.add("sq.bmp", Vorn::testing::SolidBmp(16, 0xFF4080C0));
    font = std::make_unique<xFont>();
    font->SetupFont(u"宋体", 9);
    SceneManager& sm = GetSceneManager();
    text = sm.GetRoot().CreateChild(u"text");
    sprites = sm.GetRoot().CreateChild(u"sprites");
    int x = 0, y = 0;
    for (int i = 0; i < kChars; ++i) {
      // These requests also warm the font: BM_GlyphCached later repeats characters this font has
      // already served.
      const GlyphCell c = font->GetGlyph(MixedChar(i));
      const std::u16string name = u"c" + IntToWString(i);
      Sprite* s = sm.AddSprite(name, new Sprite());
      s->LoadRect(c.page, c.left, c.right, c.top, c.bottom, false, false);
      SceneNode* n = text->CreateChild(name);
      n->AttachSprite(s);
      n->SetPositionInt(x, y, 0);
      const std::u16string sq = u"q" + IntToWString(i);
      SceneNode* m = sprites->CreateChild(sq);
      m->AttachSprite(sm.CreateSprite(sq, u"sq.bmp", 1, 1, false));
      m->SetPositionInt(x, y, 0);
      // Neighbouring cells overlap by two pixels: a cell 14 wide moves x by 12. Glyph and square
      // share each position, so both pages have the same layout.
      x += c.right - c.left - 2;
      // The test follows the placement, so a cell can start as far right as x = 1000 on the
      // 1024-wide screen. The line height is that of the last glyph placed.
      if (x > 1000) x = 0, y += c.bottom - c.top;
    }
  }
  void Show(bool showText) {
    text->SetVisible(showText);
    sprites->SetVisible(!showText);
  }
};

// Built on the first call, which each caller makes ahead of its timed loop, so the set-up is not
// measured.
Bench& TheBench() {
  static Bench b;
  return b;
}

// Runs before the shared bench objects exist, so its fonts own the page names.
void BM_GlyphFirstTime(benchmark::State& state) {
  Vorn::testing::SceneDevice dev{1024, 768, 16};
  for (auto _ : state) {
    state.PauseTiming();
    // A new font for each iteration keeps the requests below first-time ones; building and
    // destroying it happens with the timer paused.
    auto font = std::make_unique<xFont>();
    font->SetupFont(u"宋体", 9);
    state.ResumeTiming();
    // 200 consecutive Han code points, then 90 characters from '!' to 'z', make the 290 items
    // reported below.
    for (int i = 0; i < 200; ++i) benchmark::DoNotOptimize(font->GetGlyph(char16_t(0x4E00 + i)));
    for (char16_t c = u'!'; c < u'!' + 90; ++c) benchmark::DoNotOptimize(font->GetGlyph(c));
    state.PauseTiming();
    font.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 290);
}
// Benchmarks run in registration order, so this one must stay ahead of those that call TheBench().
BENCHMARK(BM_GlyphFirstTime)->Unit(benchmark::kMillisecond);

void BM_GlyphCached(benchmark::State& state) {
  Bench& b = TheBench();
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(b.font->GetGlyph(MixedChar(i++ % kChars)));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlyphCached);

void BM_TextFrame(benchmark::State& state) {
  Bench& b = TheBench();
  b.Show(true);
  for (auto _ : state) GetSceneManager().RenderFrame();
  state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_TextFrame)->Unit(benchmark::kMillisecond);

void BM_Sprite16Frame(benchmark::State& state) {
  Bench& b = TheBench();
  b.Show(false);
  for (auto _ : state) GetSceneManager().RenderFrame();
  state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_Sprite16Frame)->Unit(benchmark::kMillisecond);

// Both frames alternately; the counter is text time over sprite time (target: <= 1.5).
void BM_TextVsSprites(benchmark::State& state) {
  Bench& b = TheBench();
  using clock = std::chrono::steady_clock;
  double text = 0, sprites = 0;
  for (auto _ : state) {
    b.Show(true);
    auto t0 = clock::now();
    GetSceneManager().RenderFrame();
    auto t1 = clock::now();
    b.Show(false);
    // Read after Show, so switching pages counts towards neither sum, though it is part of the
    // benchmark's own reported time.
    auto t2 = clock::now();
    GetSceneManager().RenderFrame();
    auto t3 = clock::now();
    text += std::chrono::duration<double>(t1 - t0).count();
    sprites += std::chrono::duration<double>(t3 - t2).count();
  }
  state.counters["ratio"] = text / sprites;
  // Seconds per frame per character, in microseconds: 0.2 s over 100 iterations is 2 ms a frame,
  // or 1 us for each of 2000 characters.
  state.counters["text_us_per_char"] = text / double(state.iterations()) / kChars * 1e6;
  state.counters["sprite_us_each"] = sprites / double(state.iterations()) / kChars * 1e6;
}
BENCHMARK(BM_TextVsSprites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
