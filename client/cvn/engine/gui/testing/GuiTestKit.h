// Tests of the GUI toolkit: a 1024 x 768 software device, the box font (every glyph a
// 10 x 14 cell, so characters advance 8 pixels), a fresh program folder with an English
// language table, recorded message boxes, a recorder of named events and small
// pictures served from memory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/scene/xFont.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/font/TextRaster.h"
#include "platform/shell/Shell.h"

namespace Vorn::testing {

// Glyph cells of the box font the kit installs.
inline constexpr int kGlyphWidth = 10, kGlyphHeight = 14, kGlyphAdvance = 8;

// Records the named events it is registered for ("name|argument").
class EventRecorder : public EventBase {
 public:
  EventRecorder() = default;
  explicit EventRecorder(std::initializer_list<std::u16string> names) {
    for (const auto& n : names) Listen(n);
  }
  void Listen(const std::u16string& name) { GetEventManager().Register(name, this); }
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override {
    seen.push_back(argument.empty() ? name : name + u"|" + argument);
    return kEventContinue;
  }
  // Delivers the queued events and returns what arrived since the last call.
  std::vector<std::u16string> Take() {
    GetEventManager().DispatchQueued();
    return std::exchange(seen, {});
  }
  std::vector<std::u16string> seen;
};

// One program folder for the whole test program (the log is opened once, in the first
// program folder it sees), with an English language table.
inline TempProgramDir& GuiProgramDir() {
  static TempProgramDir* dir = [] {
    auto* d = new TempProgramDir();
    d->write("Lng/ENG.ini",
             "[cfg]\r\nName=English\r\n[lng]\r\nUIXMLLoadError=\\spacepage could not be read\r\n"
             "XMLAttrError_1=lacks\r\nXMLAttrError_2=attribute\r\nTIP_KEY=Fleet\r\nGREET=Hello\r\n"
             "NESTED=LNG(GREET) world\r\n");
    return d;
  }();
  return *dir;
}

class GuiWorld {
 public:
  explicit GuiWorld(uint32_t width = 1024, uint32_t height = 768)
      : dir_(GuiProgramDir()), device_(width, height) {
    plat::clearMessageBoxes();
    GetLanguageTable().Load(u"ENG");
    logStart_ = dir_.read("Log.htm").size();
    plat::font::useBoxFont(kGlyphWidth - 2, kGlyphHeight - 2);
    GetTextureManager();  // made before the font, so that it outlives the font at exit
    xFont::GetInstance().SetupFont(u"System", 9);
    GetEventManager().DispatchQueued();
  }
  ~GuiWorld() {
    SceneManager& scene = GetSceneManager();
    scene.GetRoot().RemoveAllChildren();
    if (scene.HasSprite(u"GlobalTipsBackSprite")) scene.RemoveSprite(u"GlobalTipsBackSprite");
    GetEventManager().DispatchQueued();
    plat::font::useBoxFont(0, 0);
  }
  GuiWorld(const GuiWorld&) = delete;
  GuiWorld& operator=(const GuiWorld&) = delete;

  SceneNode& Root() { return GetSceneManager().GetRoot(); }
  SceneDevice& Device() { return device_; }
  TempProgramDir& Dir() { return dir_; }
  // A square picture of one colour in the package under the name.
  void AddPicture(const std::string& name, uint32_t size = 16, uint32_t argb = 0xFF808080) {
    files_.add(name, SolidBmp(size, argb));
  }
  void AddText(const std::string& name, const std::string& text) {
    files_.add(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // What the HTML log gained since the world was made.
  std::string LogAdded() const { return dir_.read("Log.htm").substr(logStart_); }

 private:
  TempProgramDir& dir_;
  size_t logStart_ = 0;
  SceneDevice device_;
  MemoryFiles files_;
};

}  // namespace Vorn::testing
