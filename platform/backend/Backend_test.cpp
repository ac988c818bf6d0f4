// Tests of the backend registry: choosing by name or priority, clear errors for a choice
// that is not there or cannot start, and the running backend serving message boxes,
// frames and audio.
#include "platform/backend/Backend.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/audio/Audio.h"
#include "platform/core/Config.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/testing/GfxTestKit.h"
#include "platform/shell/Shell.h"

namespace plat {
namespace {

struct Seen {
  int starts = 0, stops = 0, frames = 0;
  WinId frameWindow = 0;
  uint32_t frameWidth = 0;
  bool cursorShown = false;
};

class FakeBackend : public Backend {
 public:
  FakeBackend(Seen& seen, std::string failure) : seen_(seen), failure_(std::move(failure)) {}
  bool start(std::string& error) override {
    ++seen_.starts;
    error = failure_;
    return failure_.empty();
  }
  void stop() override { ++seen_.stops; }
  std::unique_ptr<audio::AudioDevice> makeAudio() override { return audio::makeNull(); }
  std::optional<int> showMessageBox(const MessageBoxRecord&) override { return kIdCancel; }
  void presentFrame(WinId window, const gfx::Image& frame) override {
    ++seen_.frames;
    seen_.frameWindow = window;
    seen_.frameWidth = frame.width;
  }
  void setDeviceCursor(WinId, const gfx::CursorState& cursor) override { seen_.cursorShown = cursor.visible; }

 private:
  Seen& seen_;
  std::string failure_;
};

Seen g_display, g_broken;

// A backend that needs a display it does not find, above one that always starts.
const BackendRegistration kBroken("test-broken", 200,
                                  [] { return std::make_unique<FakeBackend>(g_broken, "no display"); });
const BackendRegistration kDisplay("test-display", 100,
                                   [] { return std::make_unique<FakeBackend>(g_display, ""); });

class BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_display = g_broken = Seen{};
    setMessageBoxEcho(false);
    clearMessageBoxes();
  }
  void TearDown() override {
    stopBackend();
    resetConfig();
    setMessageBoxEcho(true);
    clearMessageBoxes();
  }
};

TEST_F(BackendTest, NamesComeByPriorityAndANameIsTakenOnce) {
  auto names = backendNames();
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "test-broken");
  EXPECT_EQ(names[1], "test-display");
  EXPECT_NE(std::find(names.begin(), names.end(), "headless"), names.end());
  EXPECT_FALSE(registerBackend("headless", 5, [] { return std::unique_ptr<Backend>(); }));
  EXPECT_EQ(backendNames(), names);
}

TEST_F(BackendTest, WithoutAStartTheHeadlessBackendServes) {
  EXPECT_EQ(runningBackendName(), "headless");
  auto audio = backend().makeAudio();
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->open(0, audio::kPriority), audio::kOk);
  EXPECT_EQ(messageBox(0, u"text", u"caption", kMbYesNo), kIdYes);  // its default button
}

TEST_F(BackendTest, AnUnknownOrFailingChoiceIsAnErrorThatSaysWhy) {
  std::string error;
  EXPECT_FALSE(startBackend("gtk3", error));
  EXPECT_EQ(error,
            "there is no platform backend \"gtk3\" (CVN_PLATFORM may name: test-broken, test-display, gtk, "
            "headless)");
  EXPECT_FALSE(startBackend("test-broken", error));
  EXPECT_EQ(error, "no platform backend could start (test-broken: no display)");
  EXPECT_EQ(g_display.starts, 0);  // a named choice never falls back to another
  EXPECT_EQ(runningBackendName(), "headless");
}

TEST_F(BackendTest, WithoutAChoiceTheHighestPriorityThatStartsRuns) {
  std::string error;
  ASSERT_TRUE(startBackend("", error)) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(g_broken.starts, 1);
  EXPECT_EQ(runningBackendName(), "test-display");
  stopBackend();
  EXPECT_EQ(g_display.stops, 1);
  EXPECT_EQ(runningBackendName(), "headless");
}

TEST_F(BackendTest, TheConfiguredNameChooses) {
  config().platform = "test-display";
  std::string error;
  ASSERT_TRUE(startConfiguredBackend(error)) << error;
  EXPECT_EQ(g_broken.starts, 0);
  EXPECT_EQ(runningBackendName(), "test-display");
  config().platform = "nothing-of-that-name";
  EXPECT_FALSE(startConfiguredBackend(error));
  EXPECT_NE(error.find("\"nothing-of-that-name\""), std::string::npos) << error;
}

TEST_F(BackendTest, TheRunningBackendAnswersBoxesAndShowsPresentedFrames) {
  std::string error;
  ASSERT_TRUE(startBackend("test-display", error)) << error;
  EXPECT_EQ(messageBox(0, u"text", u"caption", kMbOkCancel), kIdCancel);
  ASSERT_EQ(messageBoxes().size(), 1u);
  EXPECT_EQ(messageBoxes()[0].answer, kIdCancel);

  auto dev = gfx::testing::makeDevice(4, 2);
  ASSERT_NE(dev, nullptr);
  ASSERT_EQ(dev->present(), gfx::kOk);
  EXPECT_EQ(g_display.frames, 1);
  EXPECT_EQ(g_display.frameWindow, 1u);  // the device's focus window
  EXPECT_EQ(g_display.frameWidth, 4u);
}

// Every backend the process knows, the real ones included: each starts here or says why
// not, and a running one makes audio devices, takes frames and the cursor, and gives the
// process back to headless when stopped. No display is needed: a backend without one
// must refuse with its reason.
TEST_F(BackendTest, EveryRegisteredBackendStartsOrSaysWhyAndServesWhileRunning) {
  gfx::Image frame;
  frame.width = frame.height = 2;
  frame.pixels.assign(4, 0xFF102030u);
  gfx::CursorState cursor;
  cursor.image = frame;
  cursor.visible = true;
  for (const std::string& name : backendNames()) {
    SCOPED_TRACE(name);
    std::string error;
    if (!startBackend(name, error)) {
      EXPECT_NE(error.find(name + ": "), std::string::npos) << error;
      EXPECT_GT(error.size(), ("no platform backend could start (" + name + ": )").size()) << error;
      EXPECT_EQ(runningBackendName(), "headless");
      continue;
    }
    EXPECT_EQ(runningBackendName(), name);
    auto audio = backend().makeAudio();
    ASSERT_NE(audio, nullptr);
    backend().presentFrame(0, frame);
    backend().setDeviceCursor(0, cursor);
    stopBackend();
    EXPECT_EQ(runningBackendName(), "headless");
  }
  EXPECT_EQ(backendNames().back(), "headless");  // the lowest priority: what runs when nothing else can
}

}  // namespace
}  // namespace plat
