// Fuzz target: a list's item template. The input is served as the template file of a
// list made under a fresh node; three items are added (one whose text is markup, one
// with an image and a rectangle), one is selected, the rows are scrolled and drawn, and
// one is removed. Missing files fail quietly instead of ending the process.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/package/zPak.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Vorn::testing::GuiWorld* world = [] {
    auto* w = new Vorn::testing::GuiWorld(320, 240);
    w->AddPicture("\\f\\a.bmp", 16);
    plat::setMessageBoxEcho(false);
    Vorn::GetzPak().SetMissingFileHandler([](const std::string&) {});
    return w;
  }();
  Vorn::testing::MemoryFiles files;
  files.add("\\f\\row.xml", std::vector<uint8_t>(data, data + size));
  Vorn::SceneNode& root = world->Root();
  auto* list = static_cast<Vorn::GUIList*>(root.AddChild(u"Fuzz", new Vorn::GUIList(u"\\f\\row.xml")));
  list->SetVisible(true);
  list->SetHeight(60);
  const Vorn::ItemRect rect{1, 2, 30, 40};
  list->AddItem(u"Vega");
  list->AddItem(u"<a b=\"&\">'$index'</a>");
  list->AddItem(u"Rigel", u"\\f\\a.bmp", &rect);
  list->Select(2);
  list->Scroll(1);
  Vorn::GetEventManager().DispatchQueued();
  (*world->Device()).beginScene();
  root.Draw();
  (*world->Device()).endScene();
  list->RemoveItem(0);
  root.RemoveChildByName(u"Fuzz");
  Vorn::GetEventManager().DispatchQueued();
  plat::clearMessageBoxes();
  return 0;
}
