// The sample animation files that the data tool writes for the installation load and
// play in the engine: the start-up logo ends with "Logo OK", the quest icon blinks, the
// target mark plays both animations and the sparks rise.
#include <gtest/gtest.h>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/scene/ACSprite.h"
#include "client/cvn/engine/scene/Particle.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/ScpSprite.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/shell/Shell.h"
#include "tools/mkdata/AnimationFiles.h"

namespace Vorn {
namespace {

// Runs the data tool's sample animations through the real scene code. The samples go into an
// in-memory file set, one sprite is created for each kind of file, and all four are attached to
// the scene root. A virtual clock then moves in 100 ms steps, each followed by a rendered frame
// and a dispatch of queued events, and this listener counts the logo's closing event. The files
// must be added before the sprites are created, and the sprites attached before frames are
// rendered.
class Counter : public EventBase {
 public:
  explicit Counter(const std::u16string& name) { GetEventManager().Register(name, this); }
  int32_t OnEvent(const std::u16string&, const std::u16string&) override {
    ++count;
    return 0;
  }
  int count = 0;
};

TEST(AnimationSamples, LoadAndPlayInTheEngine) {
  // Time comes from a clock that the test advances itself, so the checks on blinking and events do
  // not depend on the machine's speed.
  plat::ScopedVirtualClock vc;
  plat::config().frameStepMs = 0;
  plat::setMessageBoxEcho(false);
  // Start from an empty list, so that the check at the end sees just the boxes raised by this
  // test.
  plat::clearMessageBoxes();
  TempProgramDir prog;
  testing::SceneDevice dev(320, 240);
  testing::MemoryFiles files;
  for (const mkdata::PackageFile& f : mkdata::AnimationSamples()) files.add(f.name, f.content);
  SceneManager& sm = GetSceneManager();
  Counter logoOk(u"Logo OK");

  ScpSprite* logo = sm.CreateScpSprite(u"logo", u"\\Pic\\splash\\logo.scp");
  ScpSprite* quest = sm.CreateScpSprite(u"quest", u"\\UI\\Default\\Img\\quest.scp");
  ACSprite* target = sm.CreateACSprite(u"target", u"\\Pic\\effect\\target.xac");
  auto* sparks =
      static_cast<Particle*>(sm.AddSprite(u"sparks", CreateSpriteForFile(u"\\Pic\\effect\\sparks.par")));
  ASSERT_TRUE(logo && quest && target && sparks);
  ASSERT_TRUE(sparks->LoadGrid(u"\\Pic\\effect\\sparks.par", 1, 1, false));
  EXPECT_EQ(logo->Layers().size(), 1u);
  EXPECT_TRUE(logo->Layers()[0]->IsLoaded());
  EXPECT_TRUE(quest->Layers()[0]->IsLoaded());
  EXPECT_EQ(target->Layers().size(), 2u);
  EXPECT_NE(target->FindAnimation(u"Render"), nullptr);
  EXPECT_NE(target->FindAnimation(u"Lock"), nullptr);
  ASSERT_EQ(sparks->Emitters().size(), 1u);
  // The quota is the number of particle records made at load, not the number visible.
  EXPECT_EQ(sparks->Emitters()[0]->Quota(), 200);
  EXPECT_EQ(sparks->Affectors().size(), 1u);

  SceneNode& root = sm.GetRoot();
  for (Sprite* s : std::initializer_list<Sprite*>{logo, quest, target, sparks}) root.AttachSprite(s);
  logo->SetTextureFilter(2, 2, 1);
  logo->StretchToScreen(false);
  logo->PlayAction(u"Render");
  quest->SetPosition(10, 10);
  quest->PlayAction(u"Render");
  target->SetPosition(100, 100);
  root.PlayAnimation(u"Render", 0);
  sparks->SetPosition(60, 200);
  std::vector<uint32_t> questShown;
  // 45 steps of 100 ms make 4.5 s of playing.
  for (int i = 0; i < 45; ++i) {
    vc->advanceMs(100);
    sm.RenderFrame();
    // Events queued during the frame reach the counter here.
    GetEventManager().DispatchQueued();
    questShown.push_back(quest->Layers()[0]->IsShown());
    if (i == 0) {  // 0.1 s: faded in, held until 0.2 s
      EXPECT_EQ(dev.pixel(160, 120), 0xE8F0FFu) << "the logo's disc, stretched over the screen";
    }
  }
  EXPECT_EQ(logoOk.count, 1) << "after 0.3 s";
  // Both states must occur, but the test does not fix the frame in which the icon changes.
  EXPECT_NE(std::count(questShown.begin(), questShown.end(), 0u), 0);
  EXPECT_NE(std::count(questShown.begin(), questShown.end(), 1u), 0);
  EXPECT_TRUE(target->IsPlaying());
  EXPECT_GT(sparks->Emitters()[0]->LiveCount(), 20u);
  // Started with 0, "Render" was still playing after 4.5 s; started with 1, "Lock" must end within
  // the next 0.5 s.
  target->PlayAnimation(u"Lock", 1);
  for (int i = 0; i < 5; ++i) vc->advanceMs(100), sm.RenderFrame();
  EXPECT_FALSE(target->IsPlaying());
  EXPECT_TRUE(plat::messageBoxes().empty());
  // The root belongs to the shared scene manager, so the sprites are taken off it before the test
  // ends.
  root.RemoveAllSprites();
  plat::resetConfig();
}

}  // namespace
}  // namespace Vorn
