// Layout loading cost: a screen of 60 controls (planes with images and mouse handling,
// buttons, labels with text, nested two levels deep, placed by percentages) loaded by
// the layout loader under a node and removed again, side by side with TinyXML parsing
// the same text into a document and nothing more. The difference is the loader's own
// work: building the controls, their images, bindings, glyphs and placements.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <string>

#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"

namespace {

std::string ScreenOf60Controls() {
  std::string s = "<?xml version=\"1.0\"?>\n<UI>\n";
  for (int panel = 0; panel < 6; ++panel) {
    const std::string p = std::to_string(panel);
    s += "  <Plane name=\"Panel" + p + "\" left=\"" + std::to_string(panel * 15) +
         "%\" top=\"10%\" align=\"lefttop\">\n"
         "    <Image img=\"Img\\back.bmp\"><RECT left=\"0\" top=\"0\" right=\"64\" bottom=\"64\" "
         "maxwidth=\"150\" "
         "maxheight=\"400\"/></Image>\n"
         "    <Visible value=\"1\"/>\n    <SubLayers>\n";
    for (int i = 0; i < 9; ++i) {
      const std::string n = p + "_" + std::to_string(i);
      if (i % 3 == 0) {
        s += "      <Label name=\"Lab" + n + "\" autosize=\"true\"><RECT left=\"4\" top=\"" +
             std::to_string(i * 40) + "\" right=\"140\" bottom=\"" + std::to_string(i * 40 + 16) +
             "\"/><Text>Fleet " + n + "</Text></Label>\n";
      } else {
        s += "      <Button name=\"Bt" + n + "\" left=\"4\" top=\"" + std::to_string(i * 40) +
             "\" align=\"lefttop\">\n"
             "        <Image img=\"Img\\button.bmp\"><RECT left=\"0\" top=\"0\" right=\"64\" "
             "bottom=\"16\"/></Image>\n"
             "        <Image img=\"Img\\button.bmp\"><RECT left=\"0\" top=\"16\" right=\"64\" "
             "bottom=\"32\"/><Visible "
             "value=\"0\"/></Image>\n"
             "        <Events><e event=\"Mouse Enter Bt" +
             n + "\" act=\"Show:1\"/><e event=\"Mouse Exit Bt" + n +
             "\" act=\"Hide:1\"/></Events>\n"
             "        <Tips value=\"Opens the view\"/>\n        <Visible value=\"1\"/>\n      </Button>\n";
      }
    }
    s += "    </SubLayers>\n  </Plane>\n";
  }
  s += "</UI>\n";
  return s;
}

struct World {
  Vorn::testing::GuiWorld gui{1024, 768};
  std::string text = ScreenOf60Controls();
  World() {
    gui.AddPicture("\\UI\\Default\\Img\\back.bmp", 64);
    gui.AddPicture("\\UI\\Default\\Img\\button.bmp", 64);
    gui.AddPicture("\\UI\\Default\\Img\\common.bmp", 128);
  }
};

World& TheWorld() {
  static World* w = new World();
  return *w;
}

void BM_ParseOnly(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    TiXmlDocument doc;
    doc.Parse(w.text.c_str());
    benchmark::DoNotOptimize(doc.RootElement());
  }
  state.counters["bytes"] = double(w.text.size());
}
BENCHMARK(BM_ParseOnly)->MinWarmUpTime(0.2);

void BM_LoadLayout(benchmark::State& state) {
  World& w = TheWorld();
  Vorn::SceneNode& root = w.gui.Root();
  int controls = 0;
  for (auto _ : state) {
    Vorn::SceneNode* holder = root.CreateChild(u"Screen");
    Vorn::LoadLayoutText(holder, u"\\UI\\Default\\Bench.xml", w.text);
    state.PauseTiming();
    controls = 0;
    for (const auto& [name, panel] : holder->Children()) controls += 1 + panel->ChildCount();
    root.RemoveChildByName(u"Screen");
    Vorn::GetEventManager().DispatchQueued();
    state.ResumeTiming();
  }
  state.counters["controls"] = controls;
}
BENCHMARK(BM_LoadLayout)->MinWarmUpTime(0.2);

}  // namespace

BENCHMARK_MAIN();
