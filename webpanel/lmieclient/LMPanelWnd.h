// The service panel's window: the skinned, shaped panel with its close button (control
// 4097) and its web control, taken from the panel's own copy of the web-control library
// ("PNWebCtrlPNLM.dll", loaded by name). With dragging allowed, a left-button press on
// the panel starts a drag that shows an outline where the panel would go and moves it
// there on release.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/shell/DynLib.h"
#include "webpanel/lmieclient/LMSkinWnd.h"
#include "webpanel/webctrl/PNWebCtrl.h"

// The panel's sink of the web control's events: each completed page gets the control's
// user-interface handler (no context menu).
class LMWebEvents final : public IPNWebCtrlEvents {
 public:
  void OnBeforeNavigate(IPNWebCtrl*, PNWebPage, const char*) override {}
  void OnDocumentComplete(IPNWebCtrl* control, PNWebPage page, const char* address) override;
  void OnNavigateComplete(IPNWebCtrl*, PNWebPage, const char*) override {}
  void OnNavigateError(IPNWebCtrl*, PNWebPage, const char*, int32_t, bool*) override {}
};

inline constexpr int kCloseButtonId = 4097;
inline constexpr char16_t kWebCtrlLibrary[] = u"PNWebCtrlPNLM.dll";

class LMPanelWnd : public LMSkinPanel {
 public:
  ~LMPanelWnd() override;
  intptr_t OnMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) override;
  void OnMouseMove(uint32_t keys, int x, int y) override;
  void OnLButtonDown(uint32_t keys, int x, int y) override;
  void OnLButtonUp(uint32_t keys, int x, int y) override;
  // Skin, shape, close button and web control; -1 when one of them cannot be had.
  int OnCreate() override;
  virtual void SetDrag(bool enabled, bool allowed);
  // Showing makes the web control when there is none and goes to an address longer than
  // five characters; hiding stops and destroys the control.
  virtual void ShowPanel(bool show, const std::string& address);
  // The close button: the panel stays open while the page's element "evaluate" says
  // "yes" (in any case).
  virtual void OnClose();

  IPNWebCtrl* WebControl() const { return web_; }
  LMSkinButton& CloseButton() { return closeBtn_; }
  bool Dragging() const { return dragging_; }

 private:
  bool CreateWebControl();
  // The outline of the panel at the drag's start moved by (point - mouse-down point).
  void DrawOutline(plat::Point at);

  bool dragEnabled_ = false;
  bool dragAllowed_ = false;
  bool dragging_ = false;
  plat::Point downPt_;
  plat::Point lastPt_;
  plat::Rect startRect_;
  bool firstMove_ = false;
  IPNWebCtrl* web_ = nullptr;
  LMWebEvents events_;
  std::unique_ptr<plat::DynLib> webLib_;
  LMSkinButton closeBtn_;
};
