// The web-control library: a web-page control in a child window of a caller's window.
// PNCreateWebCtrl makes one and returns its interface IPNWebCtrl (show, move, navigate,
// read pages); IPNWebDocument reads and changes a loaded page; the caller implements
// IPNWebCtrlEvents to hear of navigation. The interfaces are tables of operations (the
// object first), in the slot order below; only the control and its documents are
// deleted through them.
#pragma once

#include <cstdint>

#include "platform/pxcom/Types.h"
#include "platform/web/WebEngine.h"
#include "platform/window/WindowSystem.h"

class IPNWebCtrl;

// A page or frame of the control, as events name it.
using PNWebPage = plat::web::PageRef;

class IPNWebCtrlEvents {
 public:
  // The address is narrow text in the ANSI code page, valid during the call.
  virtual void OnBeforeNavigate(IPNWebCtrl* control, PNWebPage page, const char* address) = 0;
  virtual void OnDocumentComplete(IPNWebCtrl* control, PNWebPage page, const char* address) = 0;
  virtual void OnNavigateComplete(IPNWebCtrl* control, PNWebPage page, const char* address) = 0;
  // *cancel starts as the browser's flag and is given back to it.
  virtual void OnNavigateError(IPNWebCtrl* control, PNWebPage page, const char* address, int32_t status,
                               bool* cancel) = 0;

 protected:
  ~IPNWebCtrlEvents() = default;
};

class IPNWebDocument {
 public:
  // A new text (free it with FreeString).
  virtual char* GetTitle() = 0;
  // 0 when the frames cannot be had.
  virtual int32_t GetFrameCount() = 0;
  // The frame whose title equals `title` without regard to case (the last of several);
  // null when none does.
  virtual IPNWebDocument* FindFrameByTitle(const char* title) = 0;
  // Null outside [0, count) or for a frame without a document.
  virtual IPNWebDocument* GetFrame(int32_t index) = 0;
  // The inner HTML of the one element with that name or identifier as a new text; null
  // when there is no single such element.
  virtual char* GetElementHtml(const char* name) = 0;
  virtual void SetElementText(const char* name, const char* text) = 0;
  // True when the element exists; the attribute goes into *value (a text).
  virtual bool GetElementAttribute(const char* name, const char* attribute, pxcom::Variant* value) = 0;
  virtual bool SetElementAttribute(const char* name, const char* attribute, pxcom::Variant value) = 0;
  // The page shows no context menu of its own from now on.
  virtual void AttachUIHandler() = 0;
  virtual void FreeString(char* text) = 0;
  // Releases the page and deletes the object.
  virtual void Release() = 0;

 protected:
  ~IPNWebDocument() = default;
};

class IPNWebCtrl {
 public:
  // Destroys the container window (and the page engine in it) and deletes the control.
  virtual void Destroy() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsShown() = 0;
  virtual void Move(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // Nothing for a null or empty address.
  virtual void Navigate(const char* address) = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Stop() = 0;
  virtual void Refresh() = 0;
  virtual bool IsBusy() = 0;
  virtual bool GetSilent() = 0;
  virtual void SetSilent(bool on) = 0;
  virtual bool GetOffline() = 0;
  virtual void SetOffline(bool on) = 0;
  virtual IPNWebCtrl* SetUserData(uint32_t value) = 0;
  virtual uint32_t GetUserData() = 0;
  virtual void SetEventSink(IPNWebCtrlEvents* sink) = 0;
  // The page engine, still owned by the control (null before it exists).
  virtual plat::web::Engine* GetBrowser() = 0;
  // A new document object for a page or frame, or for the top page; null when none.
  virtual IPNWebDocument* GetDocumentOf(PNWebPage page) = 0;
  virtual IPNWebDocument* GetDocument() = 0;

 protected:
  ~IPNWebCtrl() = default;
};

// The version a caller was built against: major, minor, build, revision.
struct PNWebCtrlVersion {
  uint16_t major, minor, build, revision;
};
inline constexpr PNWebCtrlVersion kPNWebCtrlVersion{0, 3, 0, 1};

// Null version: no check. A caller whose major.minor differs from the library's gets a
// message box and null.
extern "C" IPNWebCtrl* PNCreateWebCtrl(const PNWebCtrlVersion* version, plat::WinId parent, int32_t x,
                                       int32_t y, int32_t width, int32_t height);
using PNCreateWebCtrlFn = IPNWebCtrl* (*)(const PNWebCtrlVersion*, plat::WinId, int32_t, int32_t, int32_t,
                                          int32_t);
