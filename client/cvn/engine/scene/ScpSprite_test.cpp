// Scripted sprites: the start-up logo's script end to end (fading in, posting its end
// event, removed by the listener), layers and their numbering, placement through the
// sprite's matrix, drawing decided by the action, script errors contained, and scripts
// that delete their own sprite or load themselves.
#include "client/cvn/engine/scene/ScpSprite.h"

#include <gtest/gtest.h>

#include <functional>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/scene/CompositeLoad.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/script/Lua.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/util/testing/LogCapture.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/shell/Shell.h"
#include "tools/mkdata/AnimationFiles.h"

namespace Vorn {
namespace {

// The tests drive the global scene and event managers, with scripts and pictures served by
// MemoryFiles, and judge the result by pixels of a 64 by 64 device, by script globals and by
// logged lines. Script serves the Lua text, CreateScpSprite or LoadGrid loads it, and Frame moves
// the virtual clock, renders and then delivers queued events. Scripts and pictures must therefore
// be added before the sprite that loads them. The managers outlive each test, so sprites left in
// the root node are cleared by the fixture's destructor.
[[maybe_unused]] auto* const kLogFolder = ::testing::AddGlobalTestEnvironment(new LogFolder);

// These carry a full top byte for the pictures, while the pixel checks compare values with that
// byte clear, such as 0xFF0000u.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

// Runs a function for each delivery of one event name.
class Listener : public EventBase {
 public:
  // The event manager receives a raw pointer to this object, so a Listener must stay in scope for
  // as long as its event may be delivered.
  Listener(const std::u16string& name, std::function<int32_t()> act) : act_(std::move(act)) {
    GetEventManager().Register(name, this);
  }
  int32_t OnEvent(const std::u16string&, const std::u16string&) override {
    // Counted before act_ runs, so a delivery is on record even while the action is deleting
    // sprites.
    ++count;
    return act_();
  }
  int count = 0;

 private:
  std::function<int32_t()> act_;
};

class ScpSpriteTest : public ::testing::Test {
 protected:
  ScpSpriteTest() : dev(64, 64) {
    // The step set here is undone by resetConfig in the destructor.
    plat::config().frameStepMs = 0;  // frames are exactly as far apart as the test says
    files.add("\\Pic\\splash\\logo.bmp", testing::SolidBmp(16, kRed));
    files.add("\\Pic\\t\\red.bmp", testing::SolidBmp(16, kRed));
    files.add("\\Pic\\other\\green.bmp", testing::SolidBmp(8, kGreen));
    // These bytes form no picture, so loading this file as a layer fails although the file is
    // found.
    files.add("\\Pic\\t\\broken.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
  }
  ~ScpSpriteTest() override {
    // A destructor's body runs before the members are destroyed, so the sprites go while the
    // device and the files they were loaded from still exist.
    GetSceneManager().GetRoot().RemoveAllSprites();
    plat::resetConfig();
  }
  void Script(const std::string& name, const std::string& text) {
    files.add(name, {text.begin(), text.end()});
  }
  // One pass of the main loop after `ms` milliseconds.
  void Frame(uint64_t ms = 100) {
    // The order matters: the script must see the new time while it draws, and events it queues are
    // delivered after rendering, when a listener may delete the sprite without being inside its
    // Draw.
    vc->advanceMs(ms);
    GetSceneManager().RenderFrame();
    GetEventManager().DispatchQueued();
  }
  // Null when the sprite could not be created. Attaching to the root node is what makes
  // RenderFrame reach the sprite.
  ScpSprite* Attached(const std::u16string& name, const std::u16string& file) {
    ScpSprite* s = GetSceneManager().CreateScpSprite(name, file);
    if (s) GetSceneManager().GetRoot().AttachSprite(s);
    return s;
  }

  plat::ScopedVirtualClock vc;
  TempProgramDir prog;
  testing::SceneDevice dev;
  testing::MemoryFiles files;
  LogCapture log;
};

// The script's times are 0.5 s fading in, 1 s opaque and 0.5 s fading out, so the event is due at
// 2.0 s.
TEST_F(ScpSpriteTest, TheLogoFadesInThenPostsItsEndEventAndIsRemoved) {
  Script("\\Pic\\splash\\logo.scp", mkdata::MakeScp({{"logo.bmp"}}, {{"Render", 0.5, 1, 0.5, 0, "Logo OK"}}));
  SceneManager& sm = GetSceneManager();
  Listener done(u"Logo OK", [&] {
    sm.RemoveSprite(u"logo");
    return 0;
  });
  ScpSprite* logo = sm.CreateScpSprite(u"logo", u"\\Pic\\splash\\logo.scp");
  ASSERT_NE(logo, nullptr);
  ASSERT_TRUE(logo->IsLoaded());
  ASSERT_EQ(logo->Layers().size(), 1u);
  EXPECT_EQ(logo->Layers()[0]->GetFile(), u"\\Pic\\splash\\logo.bmp") << "relative to the script's folder";
  EXPECT_EQ(logo->GetFrameWidth(), 16u);
  logo->SetTextureFilter(2, 2, 1);
  logo->StretchToScreen(false);
  sm.GetRoot().AttachSprite(logo);
  logo->PlayAction(u"Render");

  Frame(100);  // 0.1 s: 80 % transparent
  // A fifth of the fade has passed, so red is 255 × 0.2 = 51; the tolerance absorbs rounding.
  EXPECT_NEAR(int(dev.pixel(32, 32) >> 16), 51, 2);
  EXPECT_EQ(dev.pixel(1, 1) >> 16, dev.pixel(62, 62) >> 16) << "stretched over the whole screen";
  for (int i = 0; i < 9; ++i) Frame(100);  // 1.0 s: opaque
  EXPECT_EQ(dev.pixel(32, 32), 0xFF0000u);
  for (int i = 0; i < 9; ++i) Frame(100);  // 1.9 s: fading out
  EXPECT_EQ(done.count, 0);
  // With 0.1 s of the 0.5 s fade-out left, the logo is back at a fifth of full red.
  EXPECT_NEAR(int(dev.pixel(32, 32) >> 16), 51, 3);
  Frame(100);  // 2.0 s: the script posts "Logo OK" (queued) and draws nothing
  EXPECT_EQ(dev.pixel(32, 32), 0u);
  EXPECT_EQ(done.count, 1);
  EXPECT_EQ(sm.FindSprite(u"logo"), nullptr);
  for (int i = 0; i < 3; ++i) Frame(100);
  EXPECT_EQ(done.count, 1) << "posted once";
  EXPECT_EQ(log.ErrorLines(), 0);
}

// The last argument of Action asks for immediate delivery, so the listener deletes the sprite
// while its own script function is still running. The MoveTo that follows must then do nothing and
// log nothing.
TEST_F(ScpSpriteTest, AScriptWhoseEventDeletesItsOwnSpriteEndsSafely) {
  Script("\\Pic\\t\\gone.scp",
         "function OnInit() Add('red.bmp', 1, 1, true) end\n"
         "function Render() Action('Gone', 'now', true) MoveTo(1, 5, 5) return true end\n");
  Script("\\Pic\\t\\early.scp", "function OnInit() Add('red.bmp', 1, 1, true) Action('Early', '', true) end");
  SceneManager& sm = GetSceneManager();
  Listener gone(u"Gone", [&] {
    sm.RemoveSprite(u"s");
    return 0;
  });
  ScpSprite* s = Attached(u"s", u"\\Pic\\t\\gone.scp");
  ASSERT_NE(s, nullptr);
  s->PlayAction(u"Render");
  Frame();
  EXPECT_EQ(gone.count, 1);
  EXPECT_EQ(sm.FindSprite(u"s"), nullptr);
  // A second frame shows that the scene keeps rendering without the deleted sprite.
  Frame();
  EXPECT_EQ(log.ErrorLines(), 0) << "the rest of the call found its sprite gone, silently";

  // The same during the load: the listener deletes the sprite from inside "OnInit".
  auto* early = static_cast<ScpSprite*>(sm.AddSprite(u"early", new ScpSprite()));
  Listener drop(u"Early", [&] {
    sm.RemoveSprite(u"early");
    return 0;
  });
  // The sprite was added to the manager before loading so that the listener can remove it by name.
  // After this call the pointer dangles, hence the check by name below.
  early->LoadGrid(u"\\Pic\\t\\early.scp", 1, 1, false);
  EXPECT_EQ(drop.count, 1);
  EXPECT_EQ(sm.FindSprite(u"early"), nullptr);
}

// The script's helper n turns a success flag into 1 or 0, so that sums count successes: four
// refused calls must give 0 and three accepted ones 3.
TEST_F(ScpSpriteTest, LayersAreNumberedFromOneAndAFailedLayerKeepsItsPlace) {
  Script("\\Pic\\t\\layers.scp",
         "function OnInit()\n"
         "  a = Add('red.bmp', 1, 1, true)\n"
         "  b = Add('broken.bmp', 1, 1, true)\n"
         "  c = Add2('\\\\Pic\\\\other\\\\green.bmp', 0, 0, 8, 8, false)\n"
         "  local function n(ok) return ok and 1 or 0 end\n"
         "  refused = n(MoveTo(0, 1, 1)) + n(MoveTo(4, 1, 1)) + n(SetAlpha(0, 1)) + n(SetVisible(4, true))\n"
         "  done = n(MoveTo(3, 20, 10)) + n(SetAlpha(2, -5)) + n(SetVisible(1, false))\n"
         "end\n");
  ScpSprite* s = Attached(u"s", u"\\Pic\\t\\layers.scp");
  ASSERT_NE(s, nullptr);
  Lua& lua = *s->Script();
  EXPECT_EQ(lua.GetNumber("a"), 1);
  // The failed load returns 0 yet occupies place 2, which is why the next layer is number 3.
  EXPECT_EQ(lua.GetNumber("b"), 0);
  EXPECT_EQ(lua.GetNumber("c"), 3);
  ASSERT_EQ(s->Layers().size(), 3u);
  EXPECT_FALSE(s->Layers()[1]->IsLoaded());
  const auto boxes = plat::takeMessageBoxes();  // the broken picture is reported
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"ERROR");
  EXPECT_EQ(s->Layers()[2]->GetFile(), u"\\Pic\\other\\green.bmp") << "a leading backslash is kept";
  // 16 is the red layer's size; the failed layer and the 8-pixel green one do not change it.
  EXPECT_EQ(s->GetWidth(), 16u);
  EXPECT_EQ(s->GetFrameHeight(), 16u);
  EXPECT_EQ(lua.GetNumber("refused"), 0) << "layer 0 and one past the last are refused";
  EXPECT_EQ(lua.GetNumber("done"), 3);
  EXPECT_EQ(s->Layers()[2]->GetX(), 20);
  EXPECT_EQ(s->Layers()[2]->GetY(), 10);
  EXPECT_EQ(s->Layers()[1]->GetTransparency(), 0) << "a negative transparency is 0";
  EXPECT_FALSE(s->Layers()[0]->IsShown());

  // Layers are drawn through the sprite's matrix: the green layer at (20, 10) of a
  // sprite at (10, 20) lands at (30, 30); the hidden red layer is not drawn.
  s->SetPosition(10, 20);
  Frame();
  EXPECT_EQ(dev.pixel(30, 30), 0x00FF00u);
  EXPECT_EQ(dev.pixel(37, 37), 0x00FF00u);
  EXPECT_EQ(dev.pixel(29, 29), 0u);
  EXPECT_EQ(dev.pixel(38, 38), 0u);
  // This point would lie inside the red layer, which starts at (10, 20), if that layer were shown.
  EXPECT_EQ(dev.pixel(12, 22), 0u);
  // Scaled 200 %, the sprite grows from the screen's top-left corner.
  s->SetScale(200, 200);
  Frame();
  // The layer's offset doubles while the sprite's position stays: 10 + 2 × 20 = 50 and 20 + 2 × 10
  // = 40.
  EXPECT_EQ(dev.pixel(50, 40), 0x00FF00u);
  EXPECT_EQ(dev.pixel(48, 38), 0u);
}

// Blink returns nil on odd calls and true on even ones, so successive frames alternate between
// hidden and drawn.
TEST_F(ScpSpriteTest, TheActionDecidesWhetherLayersAreDrawnUntilStopped) {
  Script("\\Pic\\t\\blink.scp",
         "calls = 0\n"
         "function OnInit() Add('red.bmp', 1, 1, true) end\n"
         "function Blink(step, elapsed) calls = calls + 1 last = step since = elapsed\n"
         "  if calls % 2 == 0 then return true end end\n");
  ScpSprite* s = Attached(u"s", u"\\Pic\\t\\blink.scp");
  ASSERT_NE(s, nullptr);
  Frame();
  EXPECT_EQ(dev.pixel(5, 5), 0xFF0000u) << "without an action the layers are drawn";
  s->PlayAction(u"Blink");
  Frame(250);
  EXPECT_EQ(dev.pixel(5, 5), 0u) << "nil: not drawn";
  Frame(100);
  EXPECT_EQ(dev.pixel(5, 5), 0xFF0000u);
  Lua& lua = *s->Script();
  EXPECT_NEAR(lua.GetNumber("last"), 0.1, 1e-4);
  // The elapsed time covers both frames since PlayAction, 0.25 + 0.1 s, whereas the step covers
  // just the last one.
  EXPECT_NEAR(lua.GetNumber("since"), 0.35, 1e-4);
  s->StopFrames();
  for (int i = 0; i < 3; ++i) {
    Frame();
    EXPECT_EQ(dev.pixel(5, 5), 0xFF0000u);
  }
  EXPECT_EQ(lua.GetNumber("calls"), 2) << "no script calls while stopped";
  EXPECT_TRUE(s->CurrentAction().empty());
}

// A script error does not fail the load: the sprite counts as loaded and keeps the layers added
// before the error, one for midway.scp and none for the others.
TEST_F(ScpSpriteTest, ScriptErrorsAreLoggedAndContained) {
  Script("\\Pic\\t\\syntax.scp", "function OnInit( Add(");
  Script("\\Pic\\t\\midway.scp",
         "function OnInit() Add('red.bmp', 1, 1, true) error('boom') Add('red.bmp', 1, 1, true) end");
  Script("\\Pic\\t\\args.scp", "function OnInit() Add('red.bmp', 1) end");
  Script("\\Pic\\t\\frame.scp",
         "function OnInit() Add('red.bmp', 1, 1, true) end\n"
         "function Fails() error('frame') end\n"
         "function Shell() os.execute('echo x') return true end\n"
         "function Opens() return io.open('x', 'w') end\n"
         "function Spins() while true do end end\n");
  struct Case {
    const char16_t* file;
    size_t layers;
    const char* logged;
  } cases[] = {
      {u"\\Pic\\t\\syntax.scp", 0, "attempt to call a nil value"},  // it has no "OnInit"
      {u"\\Pic\\t\\midway.scp", 1, "midway.scp\"]:1: boom"},
      {u"\\Pic\\t\\args.scp", 0, "assert fail: global `Add' (Request 4 param)"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps the count of error lines from including earlier cases.
    LogCapture capture;
    ScpSprite* s = GetSceneManager().CreateScpSprite(u"s", c.file);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsLoaded()) << c.logged;
    EXPECT_EQ(s->Layers().size(), c.layers) << c.logged;
    EXPECT_EQ(capture.ErrorLines(), 1) << c.logged;
    EXPECT_TRUE(capture.Contains(c.logged)) << capture.Added();
    GetSceneManager().RemoveSprite(u"s");
  }

  // Failing actions: one red line per frame, nothing drawn, and the frame goes on to draw
  // the other sprites.
  ScpSprite* good = Attached(u"good", u"\\Pic\\t\\frame.scp");
  ScpSprite* bad = Attached(u"bad", u"\\Pic\\t\\frame.scp");
  ASSERT_TRUE(good && bad);
  // Moved to (40, 40) so that the two sprites do not overlap: (5, 5) tests the failing one and
  // (45, 45) the good one.
  good->MoveTo(1, 40, 40);
  // Spins never returns by itself, so the test can finish only if the script call is cut short.
  for (const char16_t* action : {u"Fails", u"Shell", u"Opens", u"Spins"}) {
    LogCapture capture;
    bad->PlayAction(action);
    Frame();
    Frame();
    // Two frames give two lines, so a failing action stays selected and is tried again.
    EXPECT_EQ(capture.ErrorLines(), 2) << WideToNarrow(action);
    EXPECT_EQ(dev.pixel(5, 5), 0u) << WideToNarrow(action);
    EXPECT_EQ(dev.pixel(45, 45), 0xFF0000u) << WideToNarrow(action);
  }
}

TEST_F(ScpSpriteTest, ScriptsThatLoadThemselvesOrNestTooDeepAreRefused) {
  Script("\\Pic\\t\\self.scp",
         "function OnInit() n = Add('self.scp', 1, 1, true) m = Add('red.bmp', 1, 1, true) end");
  for (int i = 1; i <= 6; ++i)
    Script("\\Pic\\t\\chain" + std::to_string(i) + ".scp",
           "function OnInit() n = Add('chain" + std::to_string(i + 1) + ".scp', 1, 1, true) end");
  ScpSprite* self = GetSceneManager().CreateScpSprite(u"self", u"\\Pic\\t\\self.scp");
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->Script()->GetNumber("n"), 0);
  // The refused layer still holds place 1, so the picture becomes layer 2.
  EXPECT_EQ(self->Script()->GetNumber("m"), 2);
  ScpSprite* chain = GetSceneManager().CreateScpSprite(u"chain", u"\\Pic\\t\\chain1.scp");
  ASSERT_NE(chain, nullptr);
  size_t depth = 1;
  // A value of 1 means the nested script was accepted as layer 1, which also makes the cast valid.
  // The walk passes three such scripts and stops at the fourth, short of the six served.
  for (auto* s = chain; s->Script()->GetNumber("n") == 1; ++depth)
    s = static_cast<ScpSprite*>(s->Layers()[0].get());
  EXPECT_EQ(depth, 4u);
  GetSceneManager().RemoveSprite(u"self");
  GetSceneManager().RemoveSprite(u"chain");

  // One sprite holds a bounded number of layers, and one load creates a bounded number
  // of layers in all, however they nest.
  Script("\\Pic\\t\\many.scp",
         "function OnInit() for i = 1, 5000 do last = Add('red.bmp', 1, 1, true) end end");
  ScpSprite* many = GetSceneManager().CreateScpSprite(u"many", u"\\Pic\\t\\many.scp");
  ASSERT_NE(many, nullptr);
  EXPECT_EQ(many->Layers().size(), kMaxScriptLayers);
  // Calls past the limit return 0, and the loop's last call, the 5000th, is one of them.
  EXPECT_EQ(many->Script()->GetNumber("last"), 0);
  GetSceneManager().RemoveSprite(u"many");
  CompositeLoad outer(u"outer");
  for (size_t i = 0; i < kMaxLayersPerLoad; ++i) ASSERT_TRUE(CompositeLoad::TakeLayer());
  {
    CompositeLoad inner(u"inner");
    // The nested load draws on the allowance the outer one has used up; a count of its own would
    // let this succeed.
    EXPECT_FALSE(CompositeLoad::TakeLayer());
  }
}

}  // namespace
}  // namespace Vorn
