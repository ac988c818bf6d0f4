// Tests of the fake page engine: the events of a navigation, the error of an unknown
// address, history, documents with frames and elements, and the page's window.
#include "platform/web/WebEngine.h"

#include <gtest/gtest.h>

namespace plat::web {
namespace {

// Drives a fake engine through its public calls in a plain parent window and checks the events,
// history, documents and window that result. The fixture registers page a, which has page b as its
// frame, and records each event in order. Pages, navigations and windows are shared by the
// process, so setup clears them before every test. Tests that navigate more than once empty the
// event list in between to look at one navigation at a time.
intptr_t ParentProc(WinId w, uint32_t c, uintptr_t wp, intptr_t lp) {
  return windows().defaultProc(w, c, wp, lp);
}

class FakeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windows().reset();
    clearFakePages();
    clearFakeNavigations();
    windows().registerClass(WindowClass{u"Parent", 0, ParentProc, 0, false});
    CreateParams p;
    p.className = u"Parent";
    p.style = kWsPopup | kWsVisible;
    p.width = 300;
    p.height = 200;
    container = windows().create(p);
    // The attribute is spelled "Href" so that lookups in other spellings prove that case is
    // ignored.
    registerFakePage(u"http://a", FakePage{u"A", {{u"e", u"<b>x</b>", {{u"Href", u"h"}}}}, {u"http://b"}});
    registerFakePage(u"http://b", FakePage{u"B", {}, {}});
    engine.setEventHandler([this](const Event& e, bool* cancel) {
      events.push_back(e);
      // Only the event before a navigation gets an answer; the flag of the others is left alone.
      if (e.dispatchId == kEventBeforeNavigate) *cancel = cancelNext;
    });
    ASSERT_TRUE(engine.create(container, Rect{0, 0, 300, 200}));
  }
  void TearDown() override {
    // The engine member outlives this method, so its window is given up before the reset; its
    // destructor then finds no window handle to destroy.
    engine.destroy();
    windows().reset();
    clearFakePages();
  }
  std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    for (const Event& e : events) ids.push_back(e.dispatchId);
    return ids;
  }

  WinId container = 0;
  FakeEngine engine;
  std::vector<Event> events;
  bool cancelNext = false;
};

TEST_F(FakeEngineTest, NavigationRaisesTheBrowsersEventsWithTheirArgumentCounts) {
  engine.navigate(u"http://a");
  EXPECT_EQ(Ids(),
            (std::vector<int32_t>{kEventBeforeNavigate, kEventNavigateComplete, kEventDocumentComplete}));
  EXPECT_EQ(events[0].args.size(), 7u);
  EXPECT_EQ(events[1].args.size(), 2u);
  EXPECT_EQ(std::get<std::u16string>(events[2].args[1]), u"http://a");
  EXPECT_EQ(engine.address(), u"http://a");

  events.clear();
  engine.navigate(u"http://nowhere");
  // This check must stop the test on failure, because events[1] is read next.
  ASSERT_EQ(Ids(), (std::vector<int32_t>{kEventBeforeNavigate, kEventNavigateError}));
  EXPECT_EQ(events[1].args.size(), 5u);
  EXPECT_EQ(std::get<int32_t>(events[1].args[3]), 404);
  // The failed navigation also dropped page a, loaded just before.
  EXPECT_EQ(engine.document(PageRef{0}), nullptr);

  events.clear();
  cancelNext = true;
  engine.navigate(u"http://b");
  EXPECT_EQ(Ids(), (std::vector<int32_t>{kEventBeforeNavigate}));
  // Addresses are noted before the load starts, so the unknown and the cancelled one are listed
  // too.
  EXPECT_EQ(fakeNavigations(), (std::vector<std::u16string>{u"http://a", u"http://nowhere", u"http://b"}));
}

TEST_F(FakeEngineTest, HistoryGoesBackAndForward) {
  engine.navigate(u"http://a");
  engine.navigate(u"http://b");
  // The position is 2 after both navigations and 1 after this step. The second step back stops
  // there, and the second step forward stops at 2.
  engine.goBack();
  EXPECT_EQ(engine.address(), u"http://a");
  engine.goBack();  // nothing further back
  EXPECT_EQ(engine.address(), u"http://a");
  engine.goForward();
  EXPECT_EQ(engine.address(), u"http://b");
  engine.goForward();
  EXPECT_EQ(engine.address(), u"http://b");
}

TEST_F(FakeEngineTest, DocumentsHoldFramesElementsAndAttributes) {
  engine.navigate(u"http://a");
  std::unique_ptr<Document> doc = engine.document(PageRef{0});
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->title(), u"A");
  EXPECT_EQ(doc->frameCount(), 1);
  // With one frame, index 1 is the first one past the end.
  EXPECT_EQ(doc->frame(1), nullptr);
  std::unique_ptr<Document> frame = doc->frame(0);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->title(), u"B");
  // Frame index 0 is page 1, because 0 names the top page.
  EXPECT_EQ(frame->page(), PageRef{1});
  ASSERT_TRUE(engine.document(PageRef{1}));
  EXPECT_EQ(engine.document(PageRef{2}), nullptr);

  EXPECT_EQ(doc->innerHtml(u"e"), u"<b>x</b>");
  EXPECT_EQ(doc->attribute(u"e", u"HREF"), u"h");
  // An existing element without the attribute gives an empty text, while a missing element gives
  // no value.
  EXPECT_EQ(doc->attribute(u"e", u"title"), u"");
  EXPECT_EQ(doc->attribute(u"none", u"title"), std::nullopt);
  EXPECT_TRUE(doc->setAttribute(u"e", u"href", u"k"));
  // Written as "href" and read as "Href": the one entry was changed.
  EXPECT_EQ(doc->attribute(u"e", u"Href"), u"k");
  // Documents share the loaded page: a change shows through another document of it.
  EXPECT_TRUE(doc->setInnerText(u"e", u"1 < 2"));
  EXPECT_EQ(engine.document(PageRef{0})->innerHtml(u"e"), u"1 &lt; 2");
}

TEST_F(FakeEngineTest, ThePageWindowFollowsTheEngine) {
  // Kept in a local because the engine forgets its handle in destroy(), and the last check still
  // needs it.
  const WinId page = engine.documentWindow();
  ASSERT_TRUE(page);
  EXPECT_EQ(windows().parent(page), container);
  engine.setRect(Rect{0, 0, 100, 50}, Rect{0, 0, 100, 50});
  EXPECT_EQ(windows().windowRect(page), (Rect{0, 0, 100, 50}));
  engine.show(false);
  EXPECT_FALSE(windows().isVisible(page));
  // 0x09 is in the engine's default set of consumed keys and 0x41 is not.
  EXPECT_TRUE(engine.translateAccelerator(Msg{page, kMsgKeyDown, 0x09, 0, 0}));
  EXPECT_FALSE(engine.translateAccelerator(Msg{page, kMsgKeyDown, 0x41, 0, 0}));
  engine.destroy();
  EXPECT_FALSE(windows().isWindow(page));
}

}  // namespace
}  // namespace plat::web
