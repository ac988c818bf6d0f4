// Particle systems over virtual time: emission by quota, rate and interval, spawn areas,
// motion, the affectors' phases and modes, drawing, configuration that fails or asks
// for too much, and the sprite factory's choice by file name.
#include "client/cvn/engine/scene/Particle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/cvn/engine/scene/ACSprite.h"
#include "client/cvn/engine/scene/SSprite.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/ScpSprite.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/util/testing/LogCapture.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "tools/mkdata/AnimationFiles.h"

namespace Vorn {
namespace {

// GoogleTest takes ownership of the environment object and sets it up before the first test runs.
// The variable exists only so that the registration happens during static initialization.
[[maybe_unused]] auto* const kLogFolder = ::testing::AddGlobalTestEnvironment(new LogFolder);

// Member order matters: members are destroyed in reverse, so the particle system goes first, while
// the files, device, program folder and clock it was built on still exist.
class ParticleTest : public ::testing::Test {
 protected:
  // The picture is 4 pixels wide and plain white, so a particle's size follows directly from its
  // zoom and its drawn colour is the particle's own. The configuration is global state, which the
  // destructor has to restore.
  ParticleTest() : dev(64, 64) {
    plat::config().frameStepMs = 0;
    files.add("\\Eff\\dot.bmp", testing::SolidBmp(4, 0xFFFFFFFFu));
  }
  // Without this reset the changed frame step would leak into later tests of the same process.
  ~ParticleTest() override { plat::resetConfig(); }
  void Text(const std::string& name, const std::string& text) { files.add(name, {text.begin(), text.end()}); }
  // A system of one emitter and the given affectors, loaded.
  Particle& System(const mkdata::EmitterConfig& emitter,
                   const std::vector<mkdata::AffectorConfig>& affectors = {}) {
    Text("\\Eff\\e.lua", mkdata::MakeEmitterScript(emitter));
    std::vector<std::string> names;
    for (size_t i = 0; i < affectors.size(); ++i) {
      names.push_back("a" + std::to_string(i) + ".lua");
      Text("\\Eff\\" + names.back(), mkdata::MakeAffectorScript(affectors[i]));
    }
    Text("\\Eff\\s.par", mkdata::MakePar({"e.lua"}, names));
    EXPECT_TRUE(system.LoadGrid(u"\\Eff\\s.par", 1, 1, false));
    return system;
  }
  // One drawn frame after `seconds`.
  void Step(double seconds) {
    // Rounding to whole microseconds keeps a step from falling short of its nominal time: 1/60 s
    // becomes 16667 and not 16666.
    vc->advanceUs(uint64_t(std::llround(seconds * 1e6)));
    dev->beginScene();
    system.Draw();
    dev->endScene();
  }
  // A life of 100 s outlasts the time these tests simulate, so unless a test shortens it, the live
  // count changes through emission alone.
  static mkdata::EmitterConfig Dots() {
    mkdata::EmitterConfig c;
    c.picture = "dot.bmp";
    c.minLife = c.maxLife = 100;
    return c;
  }
  // The pool has a fixed size after loading, so a reference to one of its records stays usable
  // across steps as long as the system is not loaded again.
  const std::vector<ParticleRecord>& Pool() const { return system.Emitters().at(0)->Particles(); }
  size_t Live() const { return system.Emitters().at(0)->LiveCount(); }

  plat::ScopedVirtualClock vc;
  TempProgramDir prog;
  testing::SceneDevice dev;
  testing::MemoryFiles files;
  Particle system;
};

TEST_F(ParticleTest, EmissionFillsTheQuotaAtTheRateAndReusesExpiredRecords) {
  mkdata::EmitterConfig c = Dots();
  c.quota = 10, c.rate = 3, c.interval = 0;
  c.minLife = c.maxLife = 0.45;
  System(c);
  // The whole pool is allocated at load, and a record becomes live only when a frame spawns it.
  ASSERT_EQ(Pool().size(), 10u);
  EXPECT_EQ(Live(), 0u);
  // The first three expire in the fifth frame; their records are taken again in the
  // sixth, while the next three expire.
  for (size_t expected : {3u, 6u, 9u, 10u, 7u, 7u}) {
    // A particle ages in the frame that spawns it, so the first batch reaches 0.5 s in frame five
    // and passes its life of 0.45 s. Emission comes before expiry: frame four can fill just the
    // one record left, frame five finds none free, and frame six gives 7 + 3 - 3 = 7.
    Step(0.1);
    EXPECT_EQ(Live(), expected);
  }
  EXPECT_NEAR(Pool()[0].age, 0.1, 1e-5) << "the first record was reused";
  // Record 3 belongs to the second batch, which expires in the sixth frame after that frame's
  // emission, so nothing has taken it again yet.
  EXPECT_FALSE(Pool()[3].sprite->IsShown());
}

TEST_F(ParticleTest, TimeBeyondTheIntervalIsNotCarriedOver) {
  mkdata::EmitterConfig c = Dots();
  // The timer reads 0.3 after one frame and 0.6 after the next, which passes 0.5 and emits one
  // particle. It then restarts from zero and the extra 0.1 s is lost.
  c.quota = 20, c.rate = 1, c.interval = 0.5;
  System(c);
  const size_t expected[] = {0, 1, 1, 2, 2, 3};  // 0.3 s a frame: emission every second frame
  for (size_t e : expected) {
    Step(0.3);
    EXPECT_EQ(Live(), e);
  }
  // About every 0.5 s at 60 frames per second.
  Particle other;
  Text("\\Eff\\o.par", mkdata::MakePar({"e.lua"}, {}));
  other.LoadGrid(u"\\Eff\\o.par", 1, 1, false);
  // Thirty frames of 16667 microseconds make 0.50001 s, just over the interval, so 180 frames emit
  // six times. With 16666 each emission would need a 31st frame.
  for (int i = 0; i < 180; ++i) {
    vc->advanceUs(16667);
    other.Draw();
  }
  EXPECT_EQ(other.Emitters()[0]->LiveCount(), 6u);
}

TEST_F(ParticleTest, ParticlesSpawnInTheAreaAndMoveAlongTheirDirection) {
  // The width has to be set before the load, because an emitter width of -1 is resolved while the
  // configuration is read.
  GetSceneManager().GetRoot().SetWidth(200);
  mkdata::EmitterConfig c = Dots();
  c.quota = c.rate = 300, c.interval = 0;
  c.width = -1, c.height = 10;
  c.showWidth = -1, c.showHeight = 40;
  // With equal limits every particle has the same speed, so the 0.5 s step moves each one exactly
  // 50 pixels. Direction 0 points along positive x, which leaves y inside the spawn area.
  c.minSpeed = c.maxSpeed = 100;
  c.radian = 0, c.offset = 0;
  System(c);
  EXPECT_EQ(system.Emitters()[0]->AreaWidth(), 200) << "-1: the scene root's width";
  EXPECT_EQ(system.GetWidth(), 200u);
  EXPECT_EQ(system.GetHeight(), 40u);
  system.SetPosition(5, 7);
  Step(0.5);
  float right = 0;
  for (const ParticleRecord& p : Pool()) {
    // Spawn positions from 0 to 200 plus 50 pixels of motion give 50 to 250; the small margin
    // absorbs float rounding.
    EXPECT_GE(p.x, 50 - 0.01f);
    EXPECT_LE(p.x, 250 + 0.01f);
    EXPECT_LE(p.y, 10);
    right = std::max(right, p.x - 50);
    // Records hold positions relative to the system while their sprites hold absolute ones, so the
    // system's position (5, 7) has to appear in the sprite alone.
    EXPECT_FLOAT_EQ(p.sprite->GetX(), 5 + p.x);
    EXPECT_FLOAT_EQ(p.sprite->GetY(), 7 + p.y);
  }
  // This relies on chance, but with 300 evenly spread particles the odds that none starts in the
  // last quarter of the width are negligible.
  EXPECT_GT(right, 150) << "spread over the whole width";
  system.SetPosition(0, 0);  // moving the system moves its live particles
  // No frame is drawn between the move and this check, so SetPosition itself has to update the
  // sprites.
  EXPECT_FLOAT_EQ(Pool()[0].sprite->GetX(), Pool()[0].x);
  GetSceneManager().GetRoot().RemoveAllChildren();
}

TEST_F(ParticleTest, ParticlesAreDrawnWithTheirColourAndSize) {
  mkdata::EmitterConfig c = Dots();
  c.quota = c.rate = 1, c.interval = 0;
  c.minRed = c.maxRed = 255, c.minGreen = c.maxGreen = 0, c.minBlue = c.maxBlue = 0;
  c.minZoom = c.maxZoom = 200;
  System(c);
  system.SetPosition(20, 30);
  Step(0.1);
  const ParticleRecord& p = Pool()[0];
  EXPECT_EQ(p.sprite->GetWidth(), 8u);
  // At 200 percent the 4-pixel picture covers x 20 to 27 and y 30 to 37. The checks take its first
  // and last pixel and the one diagonally beyond.
  EXPECT_EQ(dev.pixel(20, 30), 0xFF0000u);
  EXPECT_EQ(dev.pixel(27, 37), 0xFF0000u);
  EXPECT_EQ(dev.pixel(28, 38), 0u);
}

TEST_F(ParticleTest, AffectorsFollowTheirPhasesAndModes) {
  mkdata::EmitterConfig c = Dots();
  c.quota = c.rate = 1, c.interval = 0;
  c.minRed = c.maxRed = 100;
  c.minZoom = c.maxZoom = 50;
  mkdata::AffectorConfig always;  // both affect times 0: active in every frame
  // The zoom change is far larger than the starting zoom of 50: at 60 frames per second it removes
  // about 16.7 per frame, so the lower bound is reached after about three frames and then has to
  // hold.
  always.x = 10, always.red = 30, always.zoom = -1000;
  always.mode = "sideways";  // any other text: normal
  System(c, {always});
  const Affector& a = *system.Affectors()[0];
  EXPECT_TRUE(a.AlwaysActive());
  EXPECT_EQ(a.GetMode(), Affector::kNormal);
  EXPECT_EQ(a.GetPhase(), Affector::kSleep);
  Step(1.0 / 60);  // spawned while the affector still sleeps; then it is active for good
  EXPECT_EQ(a.GetPhase(), Affector::kActive);
  const ParticleRecord& p = Pool()[0];
  // A frame applies the affectors before it updates their phase, so the first frame still applied
  // the sleeping state.
  EXPECT_EQ(p.rateX, 0);
  for (int i = 0; i < 60; ++i) Step(1.0 / 60);
  EXPECT_FLOAT_EQ(p.rateX, 10) << "normal: the rate equals the change";
  EXPECT_NEAR(p.x, 10 * 60 / 60.0, 1e-3);
  // The colour is a whole number and each frame's share is 30 / 60 = 0.5, which is cut to 0 before
  // it is added.
  EXPECT_EQ(p.red, 100) << "30 per second at 60 frames per second never adds a whole unit";
  EXPECT_EQ(p.zoom, 0) << "zoom stops at 0";
  EXPECT_EQ(p.sprite->GetWidth(), 0u);
}

TEST_F(ParticleTest, AnAffectorFadesInAfterEachSleepThenActsThenFadesOut) {
  mkdata::EmitterConfig c = Dots();
  c.quota = c.rate = 1, c.interval = 0;
  mkdata::AffectorConfig ramp;  // sleeps 1 s, fades in over 2 s, active 1 s, fades out over 1 s
  ramp.minAffect = ramp.maxAffect = 1;
  ramp.minSleep = ramp.maxSleep = 1;
  ramp.fadeIn = 2, ramp.fadeOut = 1;
  ramp.y = 100;
  System(c, {ramp});
  const Affector& r = *system.Affectors()[0];
  const ParticleRecord& p = Pool()[0];
  Step(0.25);  // the sleep of length 0 at construction ends at once
  EXPECT_EQ(r.GetPhase(), Affector::kFadeIn);
  // The rate in each row comes from the phase time reached before that frame. At 1.0 s the fade-in
  // has run for 0.5 of its 2 s, which gives 100 * 0.5 / 2 = 25. Sleep does not clear the rates:
  // the last fade-out value of 25 stays in force until the next fade-in has some time behind it.
  struct Expect {
    double at;  // seconds since the first frame, after that frame's drawing
    int32_t phase;
    float rateY;  // what the frame applied, before its phase update
  } expected[] = {{1.0, Affector::kFadeIn, 100 * 0.5f / 2},
                  {2.0, Affector::kFadeIn, 100 * 1.5f / 2},
                  {2.25, Affector::kActive, 100 * 1.75f / 2},
                  {3.0, Affector::kActive, 100},
                  {3.25, Affector::kFadeOut, 100},
                  {3.75, Affector::kFadeOut, 100 * 0.75f},
                  {4.25, Affector::kSleep, 100 * 0.25f},
                  {5.0, Affector::kSleep, 100 * 0.25f},
                  {5.25, Affector::kFadeIn, 100 * 0.25f}};
  // The frame drawn above counts as 0.25 s, so the loop continues from there. Steps of 0.25 are
  // exact in binary, which keeps the phase boundaries on whole frames.
  double now = 0.25;
  for (const Expect& e : expected) {
    while (now < e.at - 1e-6) Step(0.25), now += 0.25;
    EXPECT_EQ(r.GetPhase(), e.phase) << e.at;
    EXPECT_NEAR(p.rateY, e.rateY, 1e-3) << e.at;
  }

  // Mode "add": during activity the rates grow by dt x change every frame.
  Particle added;
  mkdata::AffectorConfig grow;
  // The affect times stay 0, so this affector is active in every frame after its first.
  grow.mode = "add", grow.x = 60;
  Text("\\Eff\\g.lua", mkdata::MakeAffectorScript(grow));
  Text("\\Eff\\g.par", mkdata::MakePar({"e.lua"}, {"g.lua"}));
  added.LoadGrid(u"\\Eff\\g.par", 1, 1, false);
  // The first frame finds the affector asleep. The other two add 0.1 * 60 = 6 each, giving 12,
  // where the normal mode would hold the rate at 60.
  for (int i = 0; i < 3; ++i) {
    vc->advanceUs(100000);
    added.Draw();
  }
  const ParticleRecord& q = added.Emitters()[0]->Particles()[0];
  EXPECT_NEAR(q.rateX, 2 * 0.1 * 60, 1e-3) << "two active frames, each adding dt x change";
}

TEST_F(ParticleTest, FailingOrGreedyConfigurationIsContained) {
  LogCapture log;
  // The syntax error is on the second line, but Lua compiles the whole chunk before running it, so
  // the valid quota assignment does not take effect either.
  Text("\\Eff\\broken.lua", "EMIT_QUOTA = 5\nEMIT_RATE = (");
  Text("\\Eff\\negative.lua", "EMIT_QUOTA = -3 EMIT_PIC = 'dot.bmp'");
  Text("\\Eff\\greedy.lua", "EMIT_QUOTA = 65530 EMIT_PIC = 'dot.bmp'");
  Text("\\Eff\\more.lua", "EMIT_QUOTA = 100 EMIT_PIC = 'dot.bmp'");
  // The error is raised after the three calls, which shows that what "OnInit" added before failing
  // is kept and that the load still succeeds.
  Text("\\Eff\\fail.par",
       "function OnInit() r1 = AddEmitter('broken.lua') r2 = AddEmitter('negative.lua') r3 = "
       "AddAffector('none.lua')\n"
       "  error('after three') end");
  Text("\\Eff\\none.lua", "x = ");
  Text("\\Eff\\many.par",
       "function OnInit() AddEmitter('greedy.lua') AddEmitter('more.lua')\n"
       "  for i = 1, 100 do last = AddAffector('none.lua') end end");
  Particle fail;
  EXPECT_TRUE(fail.LoadGrid(u"\\Eff\\fail.par", 1, 1, false));
  EXPECT_EQ(log.ErrorLines(), 1) << "the error of \"OnInit\"";
  ASSERT_EQ(fail.Emitters().size(), 2u) << "a configuration that fails is still added";
  EXPECT_EQ(fail.Emitters()[0]->Quota(), 0) << "the globals stay 0";
  EXPECT_EQ(fail.Emitters()[1]->Quota(), 0) << "a negative quota is none";
  ASSERT_EQ(fail.Affectors().size(), 1u);
  // With no configuration read, both affect times remain 0, and that is the condition for
  // permanent activity.
  EXPECT_TRUE(fail.Affectors()[0]->AlwaysActive());
  vc->advanceMs(100);
  // Drawing with empty pools and an unconfigured affector must simply work.
  fail.Draw();

  Particle many;
  EXPECT_TRUE(many.LoadGrid(u"\\Eff\\many.par", 1, 1, false));
  ASSERT_EQ(many.Emitters().size(), 2u);
  // The first emitter takes 65530 of the 65536 particles, so the second gets the remaining 6
  // instead of the 100 it asks for.
  EXPECT_EQ(many.Emitters()[1]->Quota(), int32_t(kMaxParticlesPerSystem - 65530));
  // The script makes 100 calls; those after the 64th add nothing.
  EXPECT_EQ(many.Affectors().size(), kMaxAffectorsPerSystem);
}

TEST_F(ParticleTest, TheFactoryChoosesTheKindByTheFileName) {
  // The last two cases compare typeid, because a dynamic_cast to Sprite would succeed for the
  // derived kinds as well. They show that the extension is case-sensitive and that just the end of
  // the name counts.
  struct Case {
    const char16_t* file;
    bool (*is)(Sprite*);
  } cases[] = {
      {u"a.spt", [](Sprite* s) { return dynamic_cast<SSprite*>(s) != nullptr; }},
      {u"\\x\\a.xac", [](Sprite* s) { return dynamic_cast<ACSprite*>(s) != nullptr; }},
      {u"a.scp", [](Sprite* s) { return dynamic_cast<ScpSprite*>(s) != nullptr; }},
      {u"a.par", [](Sprite* s) { return dynamic_cast<Particle*>(s) != nullptr; }},
      {u"a.PAR", [](Sprite* s) { return typeid(*s) == typeid(Sprite); }},
      {u"a.par.stx", [](Sprite* s) { return typeid(*s) == typeid(Sprite); }},
  };
  for (const Case& c : cases) {
    // The factory hands over a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<Sprite> s(CreateSpriteForFile(c.file));
    EXPECT_TRUE(c.is(s.get())) << WideToNarrow(c.file);
  }
}

}  // namespace
}  // namespace Vorn
