// The chat's line adding: 1,000 lines of 500 characters added to a chat list, each wrapped
// at the list's width by its glyph widths into rows (the list keeps at most 200 lines, as
// in play), against measuring the same 1,000 texts once each with the glyph font. Adding
// must not measure a line again for every break.
//
// scripts/bench compares: BM_ChatAdd1000LinesOf500Chars against BM_Measure1000TextsOf500Chars
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFolder.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/scene/xFont.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/social/Chat.h"
#include "client/cvn/game/social/testing/ChatTestKit.h"

namespace {

constexpr int kLines = 1000;
constexpr size_t kLength = 500;

std::vector<std::u16string> Texts() {
  const std::u16string words = u"Fleet at Vega holds the gate; send the frigates before the next tick. ";
  std::vector<std::u16string> texts;
  for (int i = 0; i < kLines; ++i) {
    std::u16string t;
    while (t.size() < kLength) t += words.substr(size_t(i) % 7);
    t.resize(kLength);
    texts.push_back(std::move(t));
  }
  return texts;
}

struct World {
  bench::ProgramFolder folder{"chatbench"};
  Vorn::testing::SceneDevice device{1024, 768};
  Vorn::testing::MemoryFiles files;
  std::unique_ptr<ClientApp> app;
  std::unique_ptr<Chat> chat;
  std::vector<std::u16string> texts = Texts();

  World() {
    Vorn::GetTextureManager();  // made before the font, so it outlives the font's pages
    Vorn::xFont::GetInstance().SetupFont(u"Arial", 9);
    chattest::AddChatLayout(files);
    app = std::make_unique<ClientApp>();
    GetApp(app.get());
    app->CreateSceneRoots();
    chat = std::make_unique<Chat>();
    chat->Load();
    // Both sides start with every glyph cached.
    for (const std::u16string& t : texts) {
      chat->AddLine(t, 1, 255, 255, 255, 0, 0, 0, 0, 0);
      Vorn::MeasureRect r{0, 0, 0, 0};
      Vorn::xFont::GetInstance().MeasureText(t, &r, true, false);
    }
  }
};

World& TheWorld() {
  static World* w = new World();
  return *w;
}

void BM_ChatAdd1000LinesOf500Chars(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state)
    for (const std::u16string& t : w.texts) w.chat->AddLine(t, 1, 255, 255, 255, 0, 0, 0, 0, 0);
}
BENCHMARK(BM_ChatAdd1000LinesOf500Chars)->Unit(benchmark::kMillisecond);

void BM_Measure1000TextsOf500Chars(benchmark::State& state) {
  World& w = TheWorld();
  Vorn::xFont& font = Vorn::xFont::GetInstance();
  for (auto _ : state)
    for (const std::u16string& t : w.texts) {
      Vorn::MeasureRect r{0, 0, 0, 0};
      font.MeasureText(t, &r, true, false);
      benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Measure1000TextsOf500Chars)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
