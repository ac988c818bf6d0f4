// Fuzz target: a layout document. The input up to its first zero byte is loaded as the
// layout "\f\fuzz.xml" under a fresh node; the rest is served as the fragment
// "\f\frag.xml" that the layout may include. Missing files fail quietly instead of
// ending the process, so the loader's own handling of every element is what runs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/cvn/engine/gui/LayoutLoader.h"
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
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  Vorn::testing::MemoryFiles fragment;
  if (zero != std::string_view::npos) {
    const std::string_view rest = input.substr(zero + 1);
    fragment.add("\\f\\frag.xml", std::vector<uint8_t>(rest.begin(), rest.end()));
  }
  Vorn::SceneNode& root = world->Root();
  Vorn::SceneNode* holder = root.CreateChild(u"Fuzz");
  Vorn::LoadLayoutText(holder, u"\\f\\fuzz.xml", input.substr(0, zero));
  (*world->Device()).beginScene();
  root.Draw();
  (*world->Device()).endScene();
  root.RemoveChildByName(u"Fuzz");
  Vorn::GetEventManager().DispatchQueued();
  plat::clearMessageBoxes();
  return 0;
}
