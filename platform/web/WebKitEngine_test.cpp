// The WebKitGTK engine on a virtual display (built with CVN_WITH_WEBKIT only): a page is
// loaded with the browser's events, its document read through the page's script, and an
// address that cannot load ends in a navigation error.
#include "platform/web/WebKitEngine.h"

#include <gtest/gtest.h>

#if CVN_WITH_WEBKIT

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/backend/Backend.h"
#include "platform/core/Utf.h"
#include "platform/testing/Xvfb.h"

namespace plat::web {
namespace {

// Leaves each message to the default handling; the test needs the window only as a container.
intptr_t PlainProc(WinId w, uint32_t c, uintptr_t wp, intptr_t lp) {
  return windows().defaultProc(w, c, wp, lp);
}

// Drains the whole message queue before asking done(), then sleeps briefly so as not to spin. The
// engine's events arrive during this pumping, so waiting without it would see none. False means
// the time ran out.
bool PumpUntil(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  WindowSystem& ws = windows();
  while (std::chrono::steady_clock::now() < deadline) {
    Msg m;
    while (ws.peek(m, true)) ws.dispatch(m);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// One test covers the whole life of an engine, since starting a display and a backend is costly:
// load, read, fail, tear down. The order of the steps matters, as each builds on the state left by
// the one before.
TEST(WebKitEngine, LoadsAPageReadsItsDocumentAndReportsFailures) {
  // Declared first so that it is destroyed last, after the engine and the backend that use the
  // display.
  plat::testing::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.error();
  x.useForThisProcess();
  ::setenv("NO_AT_BRIDGE", "1", 1);
  std::string error;
  ASSERT_TRUE(startBackend("gtk", error)) << error;

  // The process id keeps test runs at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("webkit." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream is closed at the end of the statement, so the page is fully on disk
  // before it is loaded. It has one element with the id "evaluate" and two named "row", for the
  // single and the ambiguous lookup.
  std::ofstream(dir / "help.html") << "<html><head><title>Help</title></head><body>"
                                      "<div id=\"evaluate\" class=\"a\">yes</div><p name=\"row\">1</p>"
                                      "<p name=\"row\">2</p></body></html>";

  WindowSystem& ws = windows();
  ws.registerClass(WindowClass{u"WebKitTop", 0, PlainProc, 0, false});
  const WinId top = ws.create(CreateParams{0, u"WebKitTop", u"page", kWsOverlappedWindow, 0, 0, 400, 300});
  ws.show(top, kSwShow);
  std::unique_ptr<Engine> engine = makeEngine();
  ASSERT_TRUE(engine);
  // Without this check a fallback to the fake engine could let the test run without ever touching
  // WebKit.
  ASSERT_EQ(dynamic_cast<FakeEngine*>(engine.get()), nullptr) << "the fake engine was chosen";
  std::vector<Event> events;
  // Set before the first navigation, so that its earliest event is recorded too.
  engine->setEventHandler([&](const Event& e, bool*) { events.push_back(e); });
  ASSERT_TRUE(engine->create(top, Rect{0, 0, 300, 200}));
  engine->show(true);

  const std::u16string page = utf8ToUtf16("file://" + (dir / "help.html").string());
  engine->navigate(page);
  // Looks in the events gathered since the last clear, in no particular order.
  auto seen = [&](int32_t id) {
    for (const Event& e : events)
      if (e.dispatchId == id) return true;
    return false;
  };
  ASSERT_TRUE(PumpUntil([&] { return seen(kEventDocumentComplete); }, 30)) << "the page did not load";
  EXPECT_TRUE(seen(kEventBeforeNavigate));
  EXPECT_TRUE(seen(kEventNavigateComplete));
  std::unique_ptr<Document> doc = engine->document(PageRef{0});
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->title(), u"Help");
  EXPECT_EQ(doc->innerHtml(u"evaluate"), u"yes");
  EXPECT_EQ(doc->innerHtml(u"row"), std::nullopt);  // two elements of that name
  // In an HTML document getAttribute lowers the name, so CLASS finds class.
  EXPECT_EQ(doc->attribute(u"evaluate", u"CLASS"), u"a");
  // 0 also shows that the script ran, as a failed one would give -1.
  EXPECT_EQ(doc->frameCount(), 0);

  // Forgets the first load, so the error found below must belong to the second.
  events.clear();
  engine->navigate(utf8ToUtf16("file://" + (dir / "missing.html").string()));
  EXPECT_TRUE(PumpUntil([&] { return seen(kEventNavigateError); }, 30)) << "no navigation error";

  // The engine still owns GTK widgets and has to go before the backend stops.
  engine.reset();
  stopBackend();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace plat::web

#endif  // CVN_WITH_WEBKIT
