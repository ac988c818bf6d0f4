// Frame cost of the widgets that hold much more than they show. A list of 10,000 rows
// against the same list with 20 rows, both showing 20 rows; an edit box holding 100,000
// characters against one holding 100, both focused with the caret at the end. Each side
// draws one whole frame (clear, the scene, present) on the software device. Typing one
// character into either box is measured as well: editing works on the whole text.
//
// scripts/bench compares: BM_ListFrameOf10000Rows against BM_ListFrameOf20Rows
// scripts/bench compares: BM_EditBoxFrameOf100000Chars against BM_EditBoxFrameOf100Chars
// scripts/bench compares: BM_EditBoxTypeInto100000Chars against BM_EditBoxTypeInto100Chars
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"

namespace {

constexpr char kRow[] = R"(<UI>
  <Plane name="$list.name row$index" left="0" top="0" align="lefttop">
    <Image img="\b\row.bmp"><RECT left="0" top="0" right="16" bottom="16" maxwidth="$list.width" maxheight="20"/></Image>
    <Visible value="1"/>
    <SubLayers>
      <Label name="$list.name text$index"><RECT left="4" top="2" right="300" bottom="18"/><Text>$listitem.text</Text><Visible value="1"/></Label>
    </SubLayers>
  </Plane>
</UI>)";

// A list showing 20 rows of 20 pixels, with its scroll bar.
std::string ListLayout(const std::string& name) {
  return R"(<UI><List name=")" + name + R"(" itemxml="row.xml" left="20" top="20" align="lefttop">
    <Image img="\b\back.bmp"><RECT left="0" top="0" right="16" bottom="16" maxwidth="400" maxheight="400"/></Image>
    <Property scrollbar="sb"/><Visible value="1"/>
    <SubLayers><ScrollBar name="sb" left="380" top="0" align="lefttop">
      <Image img="\b\back.bmp"><RECT left="0" top="0" right="16" bottom="16" maxwidth="20" maxheight="400"/></Image>
      <Property horizontal="false" barminoff="0" barmaxoff="380" maxvalue="0" bar="sbBar"/>
      <SubLayers><Plane name="sbBar"><Image img="\b\row.bmp"/><Visible value="1"/></Plane></SubLayers>
    </ScrollBar></SubLayers></List></UI>)";
}

struct World {
  Vorn::testing::GuiWorld gui{1024, 768};
  World() {
    gui.AddPicture("\\b\\row.bmp", 16, 0xFF204060);
    gui.AddPicture("\\b\\back.bmp", 16, 0xFF101010);
    gui.AddText("\\b\\row.xml", kRow);
  }
};

World& TheWorld() {
  static World* w = new World();
  return *w;
}

// One screen at a time under the root: the list or the box being measured.
Vorn::SceneNode* FreshScreen() {
  Vorn::SceneNode& root = TheWorld().gui.Root();
  root.RemoveChildByName(u"Screen");
  Vorn::GetEventManager().DispatchQueued();
  return root.CreateChild(u"Screen");
}

void ListFrame(benchmark::State& state, int rows) {
  World& w = TheWorld();
  Vorn::SceneNode* screen = FreshScreen();
  Vorn::LoadLayoutText(screen, u"\\b\\Screen.xml", ListLayout("lst"));
  auto* list = dynamic_cast<Vorn::GUIList*>(screen->FindChild(u"lst"));
  // Texts of one length, so both lists show as many glyphs.
  for (int i = 0; i < rows; ++i) list->AddItem(u"Fleet " + IntToWString(100000 + i) + u" of the outer rim");
  list->Scroll(rows / 2);  // somewhere in the middle
  Vorn::GetEventManager().DispatchQueued();
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  for (int i = 0; i < 10; ++i) scene.RenderFrame();  // warm the glyph cache and the draw lists
  for (auto _ : state) scene.RenderFrame();
  state.counters["rows"] = list->GetItemCount();
  benchmark::DoNotOptimize(w.gui.Device().pixel(30, 30));
}

void BM_ListFrameOf20Rows(benchmark::State& state) {
  ListFrame(state, 20);
}
BENCHMARK(BM_ListFrameOf20Rows)->MinWarmUpTime(0.2)->Unit(benchmark::kMicrosecond);

void BM_ListFrameOf10000Rows(benchmark::State& state) {
  ListFrame(state, 10000);
}
BENCHMARK(BM_ListFrameOf10000Rows)->MinWarmUpTime(0.2)->Unit(benchmark::kMicrosecond);

Vorn::GUIEditBox* FocusedBox(size_t chars) {
  Vorn::SceneNode* screen = FreshScreen();
  auto* box = static_cast<Vorn::GUIEditBox*>(screen->AddChild(u"txt", new Vorn::GUIEditBox()));
  box->SetVisible(true);
  box->SetWidth(400);
  box->SetHeight(18);
  box->SetPositionInt(20, 500, Vorn::kAnchorTopLeft);
  std::u16string text;
  for (size_t i = 0; i < chars; ++i) text.push_back(char16_t(u'a' + i % 26));
  box->SetText(text);
  box->Focus();
  box->MoveCaretToEnd();
  Vorn::GetEventManager().DispatchQueued();
  return box;
}

void EditBoxFrame(benchmark::State& state, size_t chars) {
  Vorn::GUIEditBox* box = FocusedBox(chars);
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  for (int i = 0; i < 10; ++i) scene.RenderFrame();
  for (auto _ : state) scene.RenderFrame();
  state.counters["chars"] = double(box->GetText().size());
}

void BM_EditBoxFrameOf100Chars(benchmark::State& state) {
  EditBoxFrame(state, 100);
}
BENCHMARK(BM_EditBoxFrameOf100Chars)->MinWarmUpTime(0.2)->Unit(benchmark::kMicrosecond);

void BM_EditBoxFrameOf100000Chars(benchmark::State& state) {
  EditBoxFrame(state, 100000);
}
BENCHMARK(BM_EditBoxFrameOf100000Chars)->MinWarmUpTime(0.2)->Unit(benchmark::kMicrosecond);

// A character typed at the end and taken back again, so the text keeps its length.
void EditBoxType(benchmark::State& state, size_t chars) {
  Vorn::GUIEditBox* box = FocusedBox(chars);
  for (auto _ : state) {
    box->InsertText(u"x");
    box->OnEvent(u"Backspacetxt", {});
    Vorn::GetEventManager().DispatchQueued();
  }
  state.counters["chars"] = double(box->GetText().size());
}

void BM_EditBoxTypeInto100Chars(benchmark::State& state) {
  EditBoxType(state, 100);
}
BENCHMARK(BM_EditBoxTypeInto100Chars)->MinWarmUpTime(0.2)->Unit(benchmark::kMicrosecond);

void BM_EditBoxTypeInto100000Chars(benchmark::State& state) {
  EditBoxType(state, 100000);
}
BENCHMARK(BM_EditBoxTypeInto100000Chars)->MinWarmUpTime(0.2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
