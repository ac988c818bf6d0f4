// Whole-program tests of the GUI on the engine's main loop, headless: a 640 x 480 game
// window with real input, the program folder's settings, the interface root "UI" (with
// the pointer-over key) and scripts with the engine's verbs, run until they quit.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/cvn/engine/core/GameEngine.h"
#include "client/cvn/engine/gui/ScriptVerbs.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/input/Input.h"
#include "client/cvn/engine/input/InputInstall.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/sound/Sound.h"
#include "platform/script/ScriptRunner.h"
#include "platform/window/WindowSystem.h"
#include "webpanel/testing/PanelTestKit.h"

namespace Vorn::testing {

class EngineLoop {
 public:
  // The world must be 640 x 480 and outlive the loop; a TestDriver must be installed.
  explicit EngineLoop(GuiWorld& world) {
    ResetEngineProcessState();
    SetMouse(nullptr);
    GetEngineSeams() = EngineSeams{};
    pnlmtest::InstallPanel(world.Dir().host());
    world.Dir().write("setting.ini", "[Video]\r\nFullScreen=0\r\n[Options]\r\nLanguage=ENG\r\n");
    world.AddText("\\UI\\Default\\mouse.xml", "<MouseCursor/>");
    InstallInputSeams();
    GetEngineSeams().renderFrame = [] { GetSceneManager().RenderFrame(); };
    FillEmptySeams(GetEngineSeams());  // the device and overlay seams
    engine_ = std::make_unique<GameEngine>(u"1.20");
    EXPECT_TRUE(engine_->CreateGameWindow(640, 480, u"Corvane", 134));
    EXPECT_TRUE(engine_->InstallInput());
    plat::windows().setForeground(engine_->Window());
    ui_ = world.Root().CreateChild(u"UI");
    ui_->AddLayerKey(254);
  }
  ~EngineLoop() {
    engine_.reset();
    GetInput().Free();
    DeleteSound();
    SetKeyboard(nullptr);
    SetMouse(nullptr);
    GetSceneManager().RemoveSprite(u"Mouse");
    GetEngineSeams() = EngineSeams{};
    ResetEngineProcessState();
  }
  EngineLoop(const EngineLoop&) = delete;
  EngineLoop& operator=(const EngineLoop&) = delete;

  SceneNode* Ui() const { return ui_; }
  GameEngine& Engine() { return *engine_; }
  // Runs the script on the main loop until it quits; a failed step is the runner's failure.
  std::unique_ptr<plat::ScriptRunner> Run(const std::string& script) {
    auto runner = std::make_unique<plat::ScriptRunner>(script, "test.script");
    runner->setFailureEndsProgram(false);
    RegisterEngineScriptVerbs(*runner);
    runner->attach();
    plat::windows().clearQueue();  // the quit a previous run left behind
    engine_->Run();
    return runner;
  }

 private:
  std::unique_ptr<GameEngine> engine_;
  SceneNode* ui_ = nullptr;
};

}  // namespace Vorn::testing
