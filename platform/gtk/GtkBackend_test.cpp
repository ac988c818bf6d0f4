// The GTK backend on a display: without one it refuses with a clear reason; under a
// virtual X server (started by the test itself) a window of the model appears, shows the
// device's frame pixel for pixel, and keys, clicks, the hot key, input-method text and the
// clipboard arrive as the model's messages.
#include "platform/gtk/GtkBackend.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/Device.h"
#include "platform/gfx/GfxMath.h"
#include "platform/gfx/testing/GfxTestKit.h"
#include "platform/keys/Keys.h"
#include "platform/testing/Xvfb.h"

namespace plat {
namespace {

std::vector<Msg> g_seen;
std::vector<std::u16string> g_ime;  // the input-method texts each composition message carried

intptr_t recordingProc(WinId win, uint32_t code, uintptr_t wp, intptr_t lp) {
  g_seen.push_back(Msg{win, code, wp, lp, 0});
  if (code == kMsgImeComposition) {
    const ImeContext& c = windows().imeContext(win);
    g_ime.push_back((lp & kImeResultString) ? u"result " + c.result : u"composing " + c.composition);
  }
  return windows().defaultProc(win, code, wp, lp);
}

// Takes every waiting message (the backend turns display events into them) until `done`
// says so or five seconds pass.
bool pumpUntil(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  WindowSystem& ws = windows();
  while (std::chrono::steady_clock::now() < deadline) {
    Msg m;
    while (ws.peek(m, true)) {
      ws.translate(m);
      ws.dispatch(m);
    }
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

const Msg* find(uint32_t code) {
  for (const Msg& m : g_seen)
    if (m.code == code) return &m;
  return nullptr;
}

TEST(GtkBackend, WithoutADisplayItRefusesWithTheReason) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  std::string error;
  EXPECT_FALSE(startBackend("gtk", error));
  EXPECT_EQ(error,
            "no platform backend could start (gtk: there is no display to show windows on (neither DISPLAY "
            "nor WAYLAND_DISPLAY is set))");
  ::setenv("DISPLAY", ":65000", 1);  // a display nobody serves
  EXPECT_FALSE(startBackend("gtk", error));
  EXPECT_NE(error.find("gtk: cannot open the display \":65000\""), std::string::npos) << error;
  EXPECT_EQ(runningBackendName(), "headless");
}

TEST(GtkBackend, SmokeUnderAVirtualDisplay) {
  testing::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.error();
  x.useForThisProcess();
  ::setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);  // the toolkit's own input method
  ::setenv("NO_AT_BRIDGE", "1", 1);                       // no accessibility bus on the virtual display
  std::string error;
  ASSERT_TRUE(startBackend("gtk", error)) << error;
  auto* gtk = dynamic_cast<GtkBackend*>(&backend());
  ASSERT_NE(gtk, nullptr);

  WindowSystem& ws = windows();
  ASSERT_TRUE(ws.registerClass(WindowClass{u"SmokeWindow", kCsDblClks, recordingProc}));
  Rect outer = WindowSystem::adjustRect(Rect{0, 0, 320, 240}, kWsOverlappedWindow, false);
  WinId win = ws.create(CreateParams{0, u"SmokeWindow", u"Smoke \u7a97", kWsOverlappedWindow, 0, 0,
                                     outer.width(), outer.height()});
  ASSERT_NE(win, 0u);
  ws.show(win, kSwShow);
  ws.setForeground(win);

  // A frame of the software device: three colours and a quad.
  gfx::PresentParams pp;
  pp.windowed = true;
  pp.backBufferWidth = 320;
  pp.backBufferHeight = 240;
  pp.backBufferFormat = gfx::Fmt::X8R8G8B8;
  pp.deviceWindow = win;
  std::unique_ptr<gfx::Device> dev;
  ASSERT_EQ(
      gfx::System::create(gfx::kSdkVersion)->createDevice(0, win, gfx::kHardwareVertexProcessing, pp, dev),
      gfx::kOk);
  dev->state().projection = gfx::orthoLH(320, 240, 0, 1);
  dev->state().lighting = false;
  auto draw = [&] {
    dev->clear(0, nullptr, gfx::kClearTarget, 0xFF204060, 1, 0);
    gfx::Rect band{10, 10, 200, 50};
    dev->clear(1, &band, gfx::kClearTarget, 0xFFFF8000, 1, 0);
    dev->beginScene();
    gfx::testing::QuadDrawer(*dev).draw(100, 120, 300, 230, 0xFF30C040);
    dev->endScene();
    ASSERT_EQ(dev->present(), gfx::kOk);
  };
  ASSERT_TRUE(pumpUntil([&] {
    draw();
    return gtk->framesPainted() > 0;
  })) << "the window was never shown";
  unsigned long xid = gtk->nativeWindow(win);
  ASSERT_NE(xid, 0u);

  // An outside screenshot of the window equals the presented frame.
  const gfx::Image& frame = dev->presented();
  std::optional<gfx::Image> shot;
  bool same = pumpUntil([&] {
    shot = x.capture(xid, error);
    if (!shot || shot->width != frame.width || shot->height != frame.height) return false;
    for (size_t i = 0; i < frame.pixels.size(); ++i)
      if ((frame.pixels[i] & 0xFFFFFF) != shot->pixels[i]) return false;
    return true;
  });
  ASSERT_TRUE(shot) << error;
  EXPECT_TRUE(same) << "screenshot " << shot->width << "x" << shot->height << ", pixel (20,20) " << std::hex
                    << shot->at(20, 20) << " against " << frame.at(20, 20);

  // A key pressed on the display reaches the window procedure with its scan code.
  std::string id = std::to_string(xid);
  g_seen.clear();
  ASSERT_EQ(x.run({"xdotool", "windowfocus", "--sync", id, "key", "a"}), 0);
  ASSERT_TRUE(pumpUntil([] { return find(kMsgChar) != nullptr; }));
  const Msg* down = find(kMsgKeyDown);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->wParam, uintptr_t('A'));
  EXPECT_EQ(scanFromLParam(down->lParam), 0x1Eu);
  EXPECT_EQ(find(kMsgChar)->wParam, uintptr_t('a'));
  EXPECT_EQ(find(kMsgImeComposition), nullptr);  // a plain key makes no input-method text

  // A click at a client position.
  g_seen.clear();
  ASSERT_EQ(x.run({"xdotool", "mousemove", "--window", id, "30", "40", "click", "1"}), 0);
  ASSERT_TRUE(pumpUntil([] { return find(kMsgLButtonUp) != nullptr; }));
  const Msg* click = find(kMsgLButtonDown);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(mouseX(click->lParam), 30);
  EXPECT_EQ(mouseY(click->lParam), 40);

  // The system-wide hot key is grabbed on the display and arrives from any window.
  ASSERT_TRUE(ws.registerHotKey(win, 7, 0, kVkF2));
  g_seen.clear();
  ASSERT_EQ(x.run({"xdotool", "key", "F2"}), 0);
  ASSERT_TRUE(pumpUntil([] { return find(kMsgHotKey) != nullptr; }));
  EXPECT_EQ(find(kMsgHotKey)->wParam, 7u);
  EXPECT_EQ(find(kMsgKeyDown), nullptr);  // the grab took it
  EXPECT_TRUE(ws.unregisterHotKey(win, 7));

  // Text composed in the input method (its Unicode entry) arrives as composition strings
  // and a result.
  g_seen.clear();
  ASSERT_EQ(
      x.run({"xdotool", "windowfocus", "--sync", id, "key", "ctrl+shift+u", "6", "c", "4", "9", "space"}), 0);
  ASSERT_TRUE(pumpUntil([] { return find(kMsgChar) != nullptr; }));
  ASSERT_FALSE(g_ime.empty());
  EXPECT_EQ(g_ime.front(), u"composing u");
  EXPECT_EQ(g_ime.back(), u"result \u6c49");
  std::vector<uint32_t> order;  // one composition: start, its strings, the result, the end
  for (const Msg& m : g_seen)
    if (m.code >= kMsgImeStartComposition && m.code <= kMsgImeComposition &&
        (order.empty() || order.back() != m.code))
      order.push_back(m.code);
  EXPECT_EQ(order,
            (std::vector<uint32_t>{kMsgImeStartComposition, kMsgImeComposition, kMsgImeEndComposition}));
  EXPECT_EQ(find(kMsgChar)->wParam, 0x6c49u);  // the default procedure types the result

  // The clipboard is the display's.
  Clipboard& cb = ws.clipboard();
  ASSERT_TRUE(cb.open());
  EXPECT_TRUE(cb.setUnicodeText(u"copied \u6587\u5b57"));
  EXPECT_EQ(cb.unicodeText(), std::optional<std::u16string>(u"copied \u6587\u5b57"));
  cb.close();

  ws.destroy(win);
  EXPECT_EQ(gtk->nativeWindow(win), 0u);
  dev.reset();
  stopBackend();
  ws.reset();
}

}  // namespace
}  // namespace plat
