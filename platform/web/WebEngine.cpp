// The engine seam and the fake engine.
#include "platform/web/WebEngine.h"

#include <algorithm>
#include <mutex>

#include "platform/text/Case.h"
#include "platform/web/WebKitEngine.h"

namespace plat::web {

namespace {

// Serves registered pages to fake engines and reports each load through events. Registered pages
// and the list of navigations are shared by the whole process behind one mutex. Navigation, back,
// forward and refresh all end in load(), which looks the page up, lets the handler cancel, and
// builds a page tree belonging to that engine. Documents are light handles on that tree, so an
// edit through one shows through the others. Loading needs no page window; create() only adds one
// for placement, visibility and keyboard input.
struct FakeWorld {
  std::mutex m;
  std::map<std::u16string, FakePage> pages;
  std::vector<std::u16string> navigations;
};
FakeWorld& world() {
  static FakeWorld w;
  return w;
}

// Hands out a copy, so the lock is free again before events are raised, and edits to a loaded page
// leave the registered one unchanged.
std::optional<FakePage> registeredPage(const std::u16string& address) {
  std::lock_guard lock(world().m);
  auto it = world().pages.find(address);
  if (it == world().pages.end()) return std::nullopt;
  return it->second;
}

constexpr std::u16string_view kDocumentClass = u"WebDocumentView";

intptr_t documentProc(WinId win, uint32_t code, uintptr_t wParam, intptr_t lParam) {
  return windows().defaultProc(win, code, wParam, lParam);
}

// A loaded page with its frames' pages, each frame loaded once (no deeper than this).
std::shared_ptr<LoadedPage> loadPage(FakePage page, int depth) {
  auto loaded = std::make_shared<LoadedPage>();
  loaded->page = std::move(page);
  for (const std::u16string& frame : loaded->page.frames) {
    // The top page has depth 0 and frames are looked up while depth is below 4, so a page that
    // frames itself ends after five nested copies. A missing page still adds a null entry, which
    // keeps frame indexes in step with the address list.
    std::optional<FakePage> p = depth < 4 ? registeredPage(frame) : std::nullopt;
    loaded->frames.push_back(p ? loadPage(std::move(*p), depth + 1) : nullptr);
  }
  return loaded;
}

class FakeDocument final : public Document {
 public:
  FakeDocument(std::shared_ptr<LoadedPage> page, PageRef ref) : page_(std::move(page)), ref_(ref) {}

  PageRef page() const override { return ref_; }
  std::u16string title() override { return page_->page.title; }
  int32_t frameCount() override { return page_->page.frameCollection ? int32_t(page_->frames.size()) : -1; }
  std::unique_ptr<Document> frame(int32_t index) override {
    if (!page_->page.frameCollection || index < 0 || index >= int32_t(page_->frames.size())) return nullptr;
    const std::shared_ptr<LoadedPage>& f = page_->frames[size_t(index)];
    if (!f) return nullptr;
    // Frames of the top page are pages 1..n; deeper frames share the top page's numbering.
    return std::make_unique<FakeDocument>(f, PageRef{ref_.id == 0 ? index + 1 : ref_.id});
  }
  int32_t elementCount(std::u16string_view name) override {
    return int32_t(std::count_if(page_->page.elements.begin(), page_->page.elements.end(),
                                 [&](const FakeElement& e) { return e.name == name; }));
  }
  std::optional<std::u16string> innerHtml(std::u16string_view name) override {
    FakeElement* e = single(name);
    if (!e) return std::nullopt;
    return e->innerHtml;
  }
  bool setInnerText(std::u16string_view name, std::u16string_view text) override {
    FakeElement* e = single(name);
    if (!e) return false;
    // Text set as text: markup characters are escaped in the element's HTML.
    std::u16string html;
    // One pass from the source into a new string, so the ampersands it inserts are not escaped
    // again.
    for (char16_t c : text) {
      if (c == u'<')
        html += u"&lt;";
      else if (c == u'>')
        html += u"&gt;";
      else if (c == u'&')
        html += u"&amp;";
      else
        html += c;
    }
    e->innerHtml = std::move(html);
    return true;
  }
  std::optional<std::u16string> attribute(std::u16string_view name, std::u16string_view attr) override {
    FakeElement* e = single(name);
    if (!e) return std::nullopt;
    for (const auto& [key, value] : e->attributes)
      if (equalsNoCase(key, attr)) return value;
    return std::u16string();
  }
  bool setAttribute(std::u16string_view name, std::u16string_view attr, std::u16string_view value) override {
    FakeElement* e = single(name);
    if (!e) return false;
    // The map's keys are case-sensitive, so a plain insert of "href" beside "Href" would make a
    // second entry. The search changes the held value and keeps the key's first spelling.
    for (auto& [key, held] : e->attributes)
      if (equalsNoCase(key, attr)) {
        held = value;
        return true;
      }
    e->attributes.emplace(std::u16string(attr), std::u16string(value));
    return true;
  }
  void attachUiHandler() override { page_->uiHandler = true; }

 private:
  // Null stands for both no match and several matches; elementCount() tells them apart. The
  // pointer refers into the loaded page, so writing through it changes what other documents see.
  FakeElement* single(std::u16string_view name) {
    FakeElement* found = nullptr;
    for (FakeElement& e : page_->page.elements) {
      if (e.name != name) continue;
      if (found) return nullptr;  // a collection, not one element
      found = &e;
    }
    return found;
  }

  // Shared ownership keeps an old document usable on its own page after the engine has loaded
  // another.
  std::shared_ptr<LoadedPage> page_;
  PageRef ref_;
};

}  // namespace

void registerFakePage(std::u16string address, FakePage page) {
  std::lock_guard lock(world().m);
  // A second registration of an address replaces the first. Pages already loaded keep their copies
  // until they are loaded again.
  world().pages[std::move(address)] = std::move(page);
}

void clearFakePages() {
  std::lock_guard lock(world().m);
  world().pages.clear();
}

std::vector<std::u16string> fakeNavigations() {
  std::lock_guard lock(world().m);
  return world().navigations;
}

void clearFakeNavigations() {
  std::lock_guard lock(world().m);
  world().navigations.clear();
}

// ---- the fake engine ----------------------------------------------------------------

FakeEngine::~FakeEngine() {
  destroy();
}

bool FakeEngine::create(WinId container, Rect rect) {
  WindowSystem& ws = windows();
  // One engine holds one page window at a time; destroy() must come before another create().
  if (!ws.isWindow(container) || docWindow_) return false;
  const std::u16string cls(kDocumentClass);
  if (!ws.classExists(cls)) ws.registerClass(WindowClass{cls, 0, documentProc, 0, true});
  CreateParams p;
  p.className = cls;
  p.style = kWsChild | kWsVisible;
  p.width = rect.width();
  p.height = rect.height();
  p.parent = container;
  docWindow_ = ws.create(p);
  if (!docWindow_) return false;
  container_ = container;
  position_ = clip_ = rect;
  return true;
}

// Can run twice, as when the destructor follows an explicit call, because the cleared handle skips
// the window the second time. Address and history stay.
void FakeEngine::destroy() {
  if (docWindow_) windows().destroy(docWindow_);
  docWindow_ = 0;
  container_ = 0;
  page_.reset();
}

void FakeEngine::show(bool on) {
  shown_ = on;
  if (docWindow_) windows().show(docWindow_, on ? kSwShow : kSwHide);
}

void FakeEngine::setRect(Rect position, Rect clip) {
  position_ = position;
  clip_ = clip;
  // Only the size reaches the page window, which sits at the container's origin. The full
  // rectangles are kept for position() and clip().
  if (docWindow_) windows().move(docWindow_, 0, 0, position.width(), position.height());
}

void FakeEngine::navigate(std::u16string_view address) {
  const std::u16string target(address);
  {
    std::lock_guard lock(world().m);
    world().navigations.push_back(target);
  }
  // historyPos_ counts the entries up to and including the current one, so the current entry is at
  // historyPos_ - 1. After a, b, c and two steps back it is 1; going to d then cuts the list to a
  // and leaves a, d with position 2.
  if (historyPos_ < history_.size()) history_.resize(historyPos_);
  history_.push_back(target);
  historyPos_ = history_.size();
  load(target);
}

void FakeEngine::goBack() {
  // Position 1 is the first entry and 0 means no history, so a step back needs at least 2.
  if (historyPos_ < 2) return;
  --historyPos_;
  load(history_[historyPos_ - 1]);
}

void FakeEngine::goForward() {
  if (historyPos_ >= history_.size()) return;
  ++historyPos_;
  load(history_[historyPos_ - 1]);
}

void FakeEngine::refresh() {
  // Calls load() directly, so a refresh adds nothing to the history or to the list of navigations.
  if (!address_.empty()) load(address_);
}

void FakeEngine::load(const std::u16string& address) {
  // The lookup comes before the event, so pages a handler registers or clears meanwhile do not
  // affect this load.
  std::optional<FakePage> page = registeredPage(address);
  bool cancel = false;
  raise(Event{kEventBeforeNavigate,
              {PageRef{0}, address, int32_t(0), std::u16string(), std::monostate{}, std::u16string(), false}},
        &cancel);
  // A cancelled load leaves the former page and address in place.
  if (cancel) return;
  if (!page) {
    bool stop = false;
    // The old page goes before the error is raised, so a handler that asks for the document gets
    // null.
    page_.reset();
    address_ = address;
    raise(Event{kEventNavigateError, {PageRef{0}, address, std::u16string(), int32_t(404), false}}, &stop);
    return;
  }
  // Page and address are set before the completion events, so their handlers can already read the
  // new document.
  page_ = loadPage(std::move(*page), 0);
  address_ = address;
  bool unused = false;
  raise(Event{kEventNavigateComplete, {PageRef{0}, address}}, &unused);
  raise(Event{kEventDocumentComplete, {PageRef{0}, address}}, &unused);
}

std::unique_ptr<Document> FakeEngine::document(PageRef page) {
  if (!page_) return nullptr;
  if (page.id == 0) return std::make_unique<FakeDocument>(page_, page);
  // Frame numbers start at 1 and the vector at 0: with two frames, 2 gives the second and 3 gives
  // null. The range test must precede the indexing.
  if (page.id < 1 || page.id > int32_t(page_->frames.size()) || !page_->frames[size_t(page.id - 1)])
    return nullptr;
  return std::make_unique<FakeDocument>(page_->frames[size_t(page.id - 1)], page);
}

bool FakeEngine::translateAccelerator(const Msg& msg) {
  // Noted before the decision, so refused messages are listed too.
  offeredKeys.push_back(msg);
  return msg.code == kMsgKeyDown && consumedKeys.count(uint32_t(msg.wParam)) != 0;
}

std::unique_ptr<Engine> makeEngine() {
#if CVN_WITH_WEBKIT
  // A null result means that no real engine could be had, and the fake one is used.
  if (std::unique_ptr<Engine> real = makeWebKitEngine()) return real;
#endif
  return std::make_unique<FakeEngine>();
}

}  // namespace plat::web
