// Tests of the web-control library: the version check, the control's window and page
// engine, its events with the browser's argument rules, documents and frames, the
// keyboard binding, and two loaded copies of the library side by side.
#include "webpanel/webctrl/PNWebCtrl.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Utf.h"
#include "platform/shell/Shell.h"
#include "platform/window/WindowSystem.h"

namespace {

namespace web = plat::web;
namespace fs = std::filesystem;

// Default handling is enough here, since the parent window serves the tests just as the owner of
// the controls' containers.
intptr_t ParentProc(plat::WinId w, uint32_t c, uintptr_t wp, intptr_t lp) {
  return plat::windows().defaultProc(w, c, wp, lp);
}

// One received event. The address is copied into a string because the sink's pointer is valid only
// during the call; status stays 0 for events that carry none.
struct Call {
  std::string what;
  int32_t page = -1;
  std::string address;
  int32_t status = 0;
};

// Notes every event; can cancel navigation errors or throw.
class RecordingSink final : public IPNWebCtrlEvents {
 public:
  void OnBeforeNavigate(IPNWebCtrl*, PNWebPage page, const char* address) override {
    calls.push_back({"before", page.id, address});
  }
  void OnDocumentComplete(IPNWebCtrl* control, PNWebPage page, const char* address) override {
    // The event is noted before the throw below, so a throwing sink still counts what it received.
    calls.push_back({"document", page.id, address});
    lastControl = control;
    if (throwOnDocument) throw std::runtime_error("sink failure");
  }
  void OnNavigateComplete(IPNWebCtrl*, PNWebPage page, const char* address) override {
    calls.push_back({"navigated", page.id, address});
  }
  void OnNavigateError(IPNWebCtrl*, PNWebPage page, const char* address, int32_t status,
                       bool* cancel) override {
    calls.push_back({"error", page.id, address, status});
    // The incoming flag is saved before it is overwritten, which lets a test check both directions
    // of the exchange.
    cancelSeen = *cancel;
    *cancel = cancelErrors;
  }
  std::vector<Call> calls;
  IPNWebCtrl* lastControl = nullptr;
  bool cancelErrors = false;
  bool cancelSeen = false;
  bool throwOnDocument = false;
};

// Gives each test a clean window system, an 800 x 600 parent and three registered pages. The
// control is made by the test itself through Make, so that version and sink cases can differ.
class WebCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window system and the fake pages outlive a fixture object, so leftovers of an earlier
    // test are cleared before anything is registered.
    plat::windows().reset();
    web::clearFakePages();
    web::clearFakeNavigations();
    plat::windows().registerClass(plat::WindowClass{u"Parent", 0, ParentProc, 0, false});
    plat::CreateParams p;
    p.className = u"Parent";
    p.style = plat::kWsPopup | plat::kWsVisible;
    p.width = 800;
    p.height = 600;
    parent = plat::windows().create(p);
    web::FakePage page;
    page.title = u"Help";
    // "row" appears twice to make a lookup by that name ambiguous, and "Class" has a capital to
    // test attribute names in other cases.
    page.elements = {{u"evaluate", u"yes", {{u"Class", u"answer"}}}, {u"row", u"1", {}}, {u"row", u"2", {}}};
    // The third address is never registered, which gives a frame that counts but has no document.
    page.frames = {u"http://pages/a", u"http://pages/b", u"http://pages/missing"};
    web::registerFakePage(u"http://pages/help", page);
    web::registerFakePage(u"http://pages/a", web::FakePage{u"Menu", {}, {}});
    // "MENU" equals "Menu" apart from case; the element "x" exists just in this later frame and so
    // tells which of the two was found.
    web::registerFakePage(u"http://pages/b", web::FakePage{u"MENU", {{u"x", u"second", {}}}, {}});
  }
  void TearDown() override {
    // The control goes before the window system is reset, while its container still exists. A test
    // that destroys the control itself must set the field to null, or it would be destroyed twice.
    if (control) control->Destroy();
    plat::windows().reset();
    web::clearFakePages();
  }
  // Keeps the result in the fixture so that TearDown destroys it. A second call in one test would
  // lose the first control unless that was destroyed before.
  IPNWebCtrl* Make(const PNWebCtrlVersion* version = &kPNWebCtrlVersion) {
    control = PNCreateWebCtrl(version, parent, 12, 33, 371, 305);
    return control;
  }
  // Call it only after Make succeeded: the cast result is dereferenced without a check.
  web::FakeEngine& Engine() { return *dynamic_cast<web::FakeEngine*>(control->GetBrowser()); }

  plat::WinId parent = 0;
  IPNWebCtrl* control = nullptr;
};

TEST_F(WebCtrlTest, VersionCheckComparesMajorAndMinorOnly) {
  const struct {
    const char* name;
    std::optional<PNWebCtrlVersion> version;
    bool made;
    std::string text;  // the box's text; empty: no box
  } cases[] = {
      {"null", std::nullopt, true, ""},
      {"0.3.9.9", PNWebCtrlVersion{0, 3, 9, 9}, true, ""},
      {"0.4.0.0", PNWebCtrlVersion{0, 4, 0, 0}, false,
       "当前加载的 PNWEBCTRL.dll 版本是 0.3.0.1\n程序需要加载的 PNWEBCTRL.dll 版本是0.4.0.0\n"},
      {"0.2.0.0", PNWebCtrlVersion{0, 2, 0, 0}, false,
       "当前加载的 PNWEBCTRL.dll版本是  0.3.0.1\n程序需要加载的 PNWEBCTRL.dll 版本是 0.2.0.0\n"},
      {"1.3.0.1", PNWebCtrlVersion{1, 3, 0, 1}, false,
       "当前加载的 PNWEBCTRL.dll 版本是 0.3.0.1\n程序需要加载的 PNWEBCTRL.dll 版本是1.3.0.1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty optional becomes a null pointer, the case without a check.
    IPNWebCtrl* made = PNCreateWebCtrl(c.version ? &*c.version : nullptr, parent, 0, 0, 100, 100);
    EXPECT_EQ(made != nullptr, c.made);
    if (made) made->Destroy();
    // Taking the boxes also empties the record; otherwise the second refusal would count two.
    std::vector<plat::MessageBoxRecord> boxes = plat::takeMessageBoxes();
    if (c.text.empty()) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    // The box has no owner window, although the caller passed a parent.
    EXPECT_EQ(boxes[0].owner, 0u);
    EXPECT_EQ(boxes[0].caption, u"错误");
    EXPECT_EQ(boxes[0].flags, plat::kMbOk);
    EXPECT_EQ(plat::utf16ToUtf8(boxes[0].text), c.text);
  }
  // A refused caller leaves no window behind.
  EXPECT_TRUE(plat::windows().children(parent).empty());
}

TEST_F(WebCtrlTest, ControlIsAHiddenChildWindowThatShowsHidesAndMoves) {
  ASSERT_TRUE(Make());
  // The interface does not give out the container's handle, so it is found as the one child of the
  // parent.
  std::vector<plat::WinId> kids = plat::windows().children(parent);
  ASSERT_EQ(kids.size(), 1u);
  const plat::WinId container = kids[0];
  EXPECT_EQ(plat::windows().windowClass(container)->name, u"WebContainer");
  EXPECT_EQ(plat::windows().title(container), u"WebContainer");
  // A Rect holds edges, not sizes: 12 + 371 gives right 383 and 33 + 305 gives bottom 338.
  EXPECT_EQ(plat::windows().windowRect(container), (plat::Rect{12, 33, 12 + 371, 33 + 305}));
  EXPECT_FALSE(plat::windows().isVisible(container));
  EXPECT_FALSE(control->IsShown());

  control->Show();
  EXPECT_TRUE(control->IsShown());
  EXPECT_TRUE(plat::windows().isVisible(container));
  // Showing and hiding must reach both the container and the engine, so the two are checked
  // separately.
  EXPECT_TRUE(Engine().shown());
  control->Hide();
  EXPECT_FALSE(control->IsShown());
  EXPECT_FALSE(plat::windows().isVisible(container));
  EXPECT_FALSE(Engine().shown());
  control->Hide();  // hidden already: nothing happens
  EXPECT_FALSE(control->IsShown());

  control->Move(5, 6, 200, 100);
  EXPECT_EQ(plat::windows().windowRect(container), (plat::Rect{5, 6, 205, 106}));
  // The engine is placed relative to the container: the container moves to (5,6), while the engine
  // stays at (0,0) and takes the new 200 x 100 size.
  EXPECT_EQ(Engine().position(), (plat::Rect{0, 0, 200, 100}));
  EXPECT_EQ(Engine().clip(), (plat::Rect{0, 0, 200, 100}));

  // The setter returns the control itself, which allows calls to be chained.
  EXPECT_EQ(control->SetUserData(77), control);
  EXPECT_EQ(control->GetUserData(), 77u);
  control->SetSilent(true);
  control->SetOffline(true);
  EXPECT_TRUE(control->GetSilent());
  EXPECT_TRUE(control->GetOffline());
  EXPECT_FALSE(control->IsBusy());

  control->Destroy();
  control = nullptr;
  EXPECT_FALSE(plat::windows().isWindow(container));
}

TEST_F(WebCtrlTest, NavigationReachesTheSinkInTheBrowsersOrder) {
  ASSERT_TRUE(Make());
  RecordingSink sink;
  control->SetEventSink(&sink);
  control->Navigate(nullptr);
  control->Navigate("");
  // The engine's own log is checked, as an empty sink would not prove that no navigation was
  // started.
  EXPECT_TRUE(web::fakeNavigations().empty());

  control->Navigate("http://pages/help");
  // The fake engine raises its events inside Navigate, so the calls can be checked at once without
  // waiting.
  ASSERT_EQ(sink.calls.size(), 3u);
  EXPECT_EQ(sink.calls[0].what, "before");
  EXPECT_EQ(sink.calls[1].what, "navigated");
  EXPECT_EQ(sink.calls[2].what, "document");
  for (const Call& c : sink.calls) {
    EXPECT_EQ(c.address, "http://pages/help");
    EXPECT_EQ(c.page, 0);
  }
  EXPECT_EQ(sink.lastControl, control);

  sink.calls.clear();
  control->Navigate("http://pages/nowhere");
  // A failed page gives "before" and "error", with neither "navigated" nor "document".
  ASSERT_EQ(sink.calls.size(), 2u);
  EXPECT_EQ(sink.calls[1].what, "error");
  EXPECT_EQ(sink.calls[1].status, 404);
  // The failed address is logged too; the null and empty ones left no entry.
  EXPECT_EQ(web::fakeNavigations(),
            (std::vector<std::u16string>{u"http://pages/help", u"http://pages/nowhere"}));
}

// Events are emitted straight from the engine, without a navigation, to reach argument lists that
// a page load would not produce. A completed document needs exactly two arguments, so one or three
// are dropped; an error passes with five and is dropped with four.
TEST_F(WebCtrlTest, EventsWithTheWrongArgumentCountOrUnknownIdsAreNotPassedOn) {
  ASSERT_TRUE(Make());
  RecordingSink sink;
  control->SetEventSink(&sink);
  const web::EventArg page = web::PageRef{0};
  const web::EventArg url = std::u16string(u"http://x");
  const struct {
    int32_t id;
    std::vector<web::EventArg> args;
    size_t calls;
  } cases[] = {
      {web::kEventDocumentComplete, {page, url, int32_t(1)}, 0},
      {web::kEventDocumentComplete, {page}, 0},
      {web::kEventNavigateComplete, {page, url, url}, 0},
      {web::kEventBeforeNavigate, {page, url}, 0},
      {web::kEventNavigateError, {page, url, url, int32_t(500)}, 0},
      {104, {page, url}, 0},
      {999, {page, url}, 0},
      {web::kEventDocumentComplete, {page, url}, 1},
      // A status that is not an integer reads as 0.
      {web::kEventNavigateError, {page, url, url, std::u16string(u"500"), true}, 1},
  };
  for (const auto& c : cases) {
    // Clearing per case makes the count belong to this event alone and leaves the last case's call
    // for the check after the loop.
    sink.calls.clear();
    bool cancel = false;
    Engine().emit(web::Event{c.id, c.args}, &cancel);
    EXPECT_EQ(sink.calls.size(), c.calls) << c.id << " with " << c.args.size();
  }
  // The text "500" is not parsed as a number.
  EXPECT_EQ(sink.calls.back().status, 0);
}

TEST_F(WebCtrlTest, CancelOfANavigationErrorGoesBackToTheBrowser) {
  ASSERT_TRUE(Make());
  RecordingSink sink;
  control->SetEventSink(&sink);
  // The fifth argument stays true in all four combinations. With browserFlag false the sink must
  // see false, which shows that it gets the flag passed to emit and not this argument.
  const std::vector<web::EventArg> args{web::PageRef{0}, std::u16string(u"http://x"), std::u16string(),
                                        int32_t(404), true};
  for (bool browserFlag : {false, true})
    for (bool sinkCancels : {false, true}) {
      sink.cancelErrors = sinkCancels;
      bool cancel = browserFlag;
      Engine().emit(web::Event{web::kEventNavigateError, args}, &cancel);
      EXPECT_EQ(sink.cancelSeen, browserFlag);
      // The sink's answer wins both ways: a browser flag of true with a sink that answers false
      // comes back as false.
      EXPECT_EQ(cancel, sinkCancels);
    }
}

TEST_F(WebCtrlTest, ASinkThatThrowsDoesNotStopTheControl) {
  ASSERT_TRUE(Make());
  RecordingSink sink;
  sink.throwOnDocument = true;
  control->SetEventSink(&sink);
  control->Navigate("http://pages/help");
  control->Navigate("http://pages/a");
  // Each page gives three events and the throw comes in the last of them. Six calls show that the
  // exception neither left Navigate nor stopped the events of the second page.
  EXPECT_EQ(sink.calls.size(), 6u);
}

TEST_F(WebCtrlTest, DocumentsReadFramesAndElements) {
  ASSERT_TRUE(Make());
  EXPECT_EQ(control->GetDocument(), nullptr);  // no page yet
  control->Navigate("http://pages/help");
  IPNWebDocument* doc = control->GetDocument();
  ASSERT_TRUE(doc);
  char* title = doc->GetTitle();
  EXPECT_STREQ(title, "Help");
  // The text belongs to the caller but goes back through the document, which has to happen before
  // the document is released.
  doc->FreeString(title);

  // The frame without a document is counted as well, so a valid index can still give null below.
  EXPECT_EQ(doc->GetFrameCount(), 3);
  for (int32_t index : {-1, 3, 2}) EXPECT_EQ(doc->GetFrame(index), nullptr) << index;  // 2: no document
  IPNWebDocument* first = doc->GetFrame(0);
  ASSERT_TRUE(first);
  char* t = first->GetTitle();
  EXPECT_STREQ(t, "Menu");
  first->FreeString(t);
  // A frame's document is an object of its own: releasing it leaves the outer document usable.
  first->Release();

  // Titles that differ only in case: the last one wins.
  IPNWebDocument* menu = doc->FindFrameByTitle("menu");
  ASSERT_TRUE(menu);
  char* x = menu->GetElementHtml("x");
  EXPECT_STREQ(x, "second");
  menu->FreeString(x);
  menu->Release();
  EXPECT_EQ(doc->FindFrameByTitle("nothing"), nullptr);

  char* html = doc->GetElementHtml("evaluate");
  EXPECT_STREQ(html, "yes");
  doc->FreeString(html);
  EXPECT_EQ(doc->GetElementHtml("row"), nullptr);  // two elements of that name
  EXPECT_EQ(doc->GetElementHtml("none"), nullptr);

  doc->SetElementText("evaluate", "a<b");
  html = doc->GetElementHtml("evaluate");
  // The text was set as text and not as markup, so "<" reads back escaped.
  EXPECT_STREQ(html, "a&lt;b");
  doc->FreeString(html);

  pxcom::Variant v;
  // "CLASS" finds the attribute stored as "Class". The value is the caller's and is cleared before
  // the variant is used again.
  ASSERT_TRUE(doc->GetElementAttribute("evaluate", "CLASS", &v));
  EXPECT_EQ(pxcom::bstrView(v.bstr), u"answer");
  pxcom::variantClear(v);
  EXPECT_FALSE(doc->GetElementAttribute("none", "class", &v));
  EXPECT_TRUE(doc->SetElementAttribute("evaluate", "class", pxcom::intVariant(7)));
  ASSERT_TRUE(doc->GetElementAttribute("evaluate", "Class", &v));
  // The integer 7 was stored as text and comes back as a string.
  EXPECT_EQ(pxcom::bstrView(v.bstr), u"7");
  pxcom::variantClear(v);
  // Two elements are named "row", so setting is refused just as reading is.
  EXPECT_FALSE(doc->SetElementAttribute("row", "class", pxcom::intVariant(1)));

  EXPECT_FALSE(Engine().uiHandlerAttached());
  doc->AttachUIHandler();
  EXPECT_TRUE(Engine().uiHandlerAttached());
  doc->Release();
}

TEST_F(WebCtrlTest, ThePagesKeyboardIsBoundOnEachCompletedDocument) {
  ASSERT_TRUE(Make());
  control->Show();
  const plat::WinId page = Engine().documentWindow();
  ASSERT_TRUE(page);
  // Before a page completed nothing is offered to it.
  EXPECT_EQ(plat::windows().send(page, plat::kMsgKeyDown, 0x09, 0), 0);
  EXPECT_TRUE(Engine().offeredKeys.empty());

  control->Navigate("http://pages/help");
  // Key 0x09 is Tab and 0x41 is the letter A. Both are offered to the page, which takes the first
  // (1) and declines the second (0); the mouse message is not offered, hence two keys in the list.
  EXPECT_EQ(plat::windows().send(page, plat::kMsgKeyDown, 0x09, 0), 1);  // the page took Tab
  EXPECT_EQ(plat::windows().send(page, plat::kMsgKeyDown, 0x41, 0), 0);
  EXPECT_EQ(plat::windows().send(page, plat::kMsgMouseMove, 0, 0), 0);
  EXPECT_EQ(Engine().offeredKeys.size(), 2u);
  // A second page of the same window keeps one binding.
  control->Navigate("http://pages/a");
  EXPECT_EQ(plat::windows().send(page, plat::kMsgKeyDown, 0x09, 0), 1);
  // A doubled binding would offer this Tab twice and give four.
  EXPECT_EQ(Engine().offeredKeys.size(), 3u);
}

// Two files of the library loaded at once are two libraries: each makes its own controls,
// and either can go while the other's control works on.
TEST_F(WebCtrlTest, TwoLoadedCopiesWorkSideBySide) {
  // The process number keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("pnwebcopies." + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Two files are needed because dlopen gives the same library again when one file is opened
  // twice.
  fs::copy_file(PNWEBCTRL_FILE, dir / "PNWebCtrl.so", fs::copy_options::overwrite_existing);
  fs::copy_file(PNWEBCTRL_FILE, dir / "PNWebCtrlPNLM.so", fs::copy_options::overwrite_existing);
  // RTLD_NOW makes an unresolved function fail here instead of at a later call, and RTLD_LOCAL
  // keeps one copy's symbols from being used to resolve the other's.
  void* one = ::dlopen((dir / "PNWebCtrl.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  void* two = ::dlopen((dir / "PNWebCtrlPNLM.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(one && two) << ::dlerror();
  // dlsym knows no types, so the function type must match the export exactly.
  auto createOne = reinterpret_cast<PNCreateWebCtrlFn>(::dlsym(one, "PNCreateWebCtrl"));
  auto createTwo = reinterpret_cast<PNCreateWebCtrlFn>(::dlsym(two, "PNCreateWebCtrl"));
  ASSERT_TRUE(createOne && createTwo);
  EXPECT_NE(reinterpret_cast<void*>(createOne), reinterpret_cast<void*>(createTwo));

  // These controls are not kept in the fixture, so TearDown will not destroy them; the test must
  // do it while their library is still loaded.
  IPNWebCtrl* a = createOne(&kPNWebCtrlVersion, parent, 0, 0, 100, 100);
  IPNWebCtrl* b = createTwo(&kPNWebCtrlVersion, parent, 0, 0, 100, 100);
  ASSERT_TRUE(a && b);
  RecordingSink sinkA, sinkB;
  a->SetEventSink(&sinkA);
  b->SetEventSink(&sinkB);
  a->Navigate("http://pages/a");
  b->Navigate("http://pages/help");
  EXPECT_EQ(sinkA.calls.size(), 3u);
  EXPECT_EQ(sinkB.calls.size(), 3u);

  // The control's code and its table of operations lie in the library, so it must be destroyed
  // before the library is closed.
  a->Destroy();
  ::dlclose(one);
  b->Navigate("http://pages/b");
  // Three earlier events plus three for this page, all after the first copy was unloaded.
  EXPECT_EQ(sinkB.calls.size(), 6u);
  // Engine() looks at the fixture's control, which is null here, so the cast is made on b and
  // checked.
  auto* engine = dynamic_cast<web::FakeEngine*>(b->GetBrowser());
  ASSERT_TRUE(engine);
  // The page still takes Tab, so the second copy's keyboard binding does not depend on the first.
  EXPECT_EQ(plat::windows().send(engine->documentWindow(), plat::kMsgKeyDown, 0x09, 0), 1);
  // Making one more control shows that creation in the second copy still works, beyond the control
  // it already had.
  IPNWebCtrl* c = createTwo(&kPNWebCtrlVersion, parent, 0, 0, 50, 50);
  ASSERT_TRUE(c);
  c->Destroy();
  b->Destroy();
  ::dlclose(two);
  fs::remove_all(dir);
}

}  // namespace
