// The page engine behind the web-page controls: a seam with two engines. The fake
// engine (always built, the one tests and headless runs use) serves pages registered in
// the process by address, with titles, frames and named elements, and answers any other
// address with a navigation error (status 404); it shows nothing and notes every
// address it was sent to. A real engine on a display is used when the build has one and
// a display is there.
//
// Events carry the browser's dispatch identifier and its arguments in their declared
// order (first argument first), so a host can apply the same rules to the real and the
// fake engine: BeforeNavigate (250) has seven arguments (page, address, flags, target
// frame, post data, headers, cancel), NavigateComplete (252) and DocumentComplete (259)
// two (page, address), NavigateError (271) five (page, address, frame, status, cancel).
// The cancel flag travels beside the event.
//
// Everything runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/window/WindowSystem.h"

namespace plat::web {

// A page or frame of an engine: 0 the top page, 1.. its frames; -1 none.
struct PageRef {
  int32_t id = -1;
  bool operator==(const PageRef&) const = default;
};

inline constexpr int32_t kEventBeforeNavigate = 250;
inline constexpr int32_t kEventNavigateComplete = 252;
inline constexpr int32_t kEventDocumentComplete = 259;
inline constexpr int32_t kEventNavigateError = 271;

using EventArg = std::variant<std::monostate, int32_t, bool, std::u16string, PageRef>;
struct Event {
  int32_t dispatchId = 0;
  std::vector<EventArg> args;
};
// Told of each event; *cancel starts as the engine's flag and is read back afterwards.
using EventHandler = std::function<void(const Event&, bool* cancel)>;

// The document of a loaded page or frame. Elements are found by name or identifier.
class Document {
 public:
  virtual ~Document() = default;
  virtual PageRef page() const = 0;
  virtual std::u16string title() = 0;
  // -1 when the frame collection cannot be had.
  virtual int32_t frameCount() = 0;
  // Null outside [0, frameCount()) or when the frame has no document.
  virtual std::unique_ptr<Document> frame(int32_t index) = 0;
  virtual int32_t elementCount(std::u16string_view name) = 0;
  // The inner HTML of the one element with that name; nothing when there is none or
  // more than one.
  virtual std::optional<std::u16string> innerHtml(std::u16string_view name) = 0;
  virtual bool setInnerText(std::u16string_view name, std::u16string_view text) = 0;
  // The attribute (its name compared without regard to case); nothing when the element
  // does not exist, an empty text when it lacks the attribute.
  virtual std::optional<std::u16string> attribute(std::u16string_view name, std::u16string_view attr) = 0;
  virtual bool setAttribute(std::u16string_view name, std::u16string_view attr,
                            std::u16string_view value) = 0;
  // From now on the page shows no context menu of its own.
  virtual void attachUiHandler() = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;
  // Places the engine in the container window (hidden until shown).
  virtual bool create(WinId container, Rect rect) = 0;
  virtual void destroy() = 0;
  virtual void show(bool on) = 0;
  virtual void setRect(Rect position, Rect clip) = 0;
  virtual void navigate(std::u16string_view address) = 0;
  virtual void goBack() = 0;
  virtual void goForward() = 0;
  virtual void stop() = 0;
  virtual void refresh() = 0;
  virtual bool busy() = 0;
  virtual bool silent() = 0;
  virtual void setSilent(bool on) = 0;
  virtual bool offline() = 0;
  virtual void setOffline(bool on) = 0;
  // The document of a page or frame of the loaded page, or null.
  virtual std::unique_ptr<Document> document(PageRef page) = 0;
  // The window that holds the page's keyboard input (0 while none).
  virtual WinId documentWindow() = 0;
  // Offers a keyboard message to the page; true when the page used it.
  virtual bool translateAccelerator(const Msg& msg) = 0;
  // Where events go (none: they are dropped).
  void setEventHandler(EventHandler handler) { handler_ = std::move(handler); }

 protected:
  void raise(const Event& e, bool* cancel) {
    if (handler_) handler_(e, cancel);
  }

 private:
  EventHandler handler_;
};

// The engine for a new control: the real one when built and a display is there, else
// the fake one.
std::unique_ptr<Engine> makeEngine();

// ---- the fake engine ----------------------------------------------------------------

struct FakeElement {
  std::u16string name;  // name or identifier
  std::u16string innerHtml;
  std::map<std::u16string, std::u16string> attributes;  // names as written
};

struct FakePage {
  std::u16string title;
  std::vector<FakeElement> elements;
  // Addresses of the frames' pages; a frame whose page is not registered has no document.
  std::vector<std::u16string> frames;
  bool frameCollection = true;  // false: the page's frames cannot be read
};

// The pages fake engines serve, by exact address.
void registerFakePage(std::u16string address, FakePage page);
void clearFakePages();
// Every address a fake engine was sent to, in order (the process's fake engines together).
std::vector<std::u16string> fakeNavigations();
void clearFakeNavigations();

// A page as a fake engine holds it while it is loaded; its documents share it.
struct LoadedPage {
  FakePage page;
  std::vector<std::shared_ptr<LoadedPage>> frames;  // null: the frame has no document
  bool uiHandler = false;
};

class FakeEngine : public Engine {
 public:
  FakeEngine() = default;
  ~FakeEngine() override;

  bool create(WinId container, Rect rect) override;
  void destroy() override;
  void show(bool on) override;
  void setRect(Rect position, Rect clip) override;
  // Registered address: 250, 252, 259 in this order (259 only when 250 was not cancelled).
  // Any other: 250, then 271 with status 404.
  void navigate(std::u16string_view address) override;
  void goBack() override;
  void goForward() override;
  void stop() override { ++stops_; }
  void refresh() override;
  bool busy() override { return false; }
  bool silent() override { return silent_; }
  void setSilent(bool on) override { silent_ = on; }
  bool offline() override { return offline_; }
  void setOffline(bool on) override { offline_ = on; }
  std::unique_ptr<Document> document(PageRef page) override;
  WinId documentWindow() override { return docWindow_; }
  // Uses the keys in consumedKeys (virtual-key codes of key-down messages).
  bool translateAccelerator(const Msg& msg) override;

  // Tests: raises any event as it stands (wrong argument counts included).
  void emit(const Event& e, bool* cancel) { raise(e, cancel); }
  // The page now loaded (empty: none), its history, and what the engine was asked.
  const std::u16string& address() const { return address_; }
  bool shown() const { return shown_; }
  Rect position() const { return position_; }
  Rect clip() const { return clip_; }
  int stops() const { return stops_; }
  bool uiHandlerAttached() const { return page_ && page_->uiHandler; }
  std::set<uint32_t> consumedKeys{0x09};  // Tab moves between the page's fields
  std::vector<Msg> offeredKeys;

 private:
  void load(const std::u16string& address);

  WinId container_ = 0, docWindow_ = 0;
  bool shown_ = false, silent_ = false, offline_ = false;
  Rect position_, clip_;
  int stops_ = 0;
  std::u16string address_;
  std::shared_ptr<LoadedPage> page_;  // the loaded page (null: none or an error page)
  std::vector<std::u16string> history_;
  size_t historyPos_ = 0;
};

}  // namespace plat::web
