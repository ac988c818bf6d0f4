// The service panel's window.
#include "webpanel/lmieclient/LMPanelWnd.h"

#include "platform/text/Case.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Paint.h"
#include "webpanel/lmieclient/LMConfig.h"

void LMWebEvents::OnDocumentComplete(IPNWebCtrl* control, PNWebPage page, const char*) {
  if (!control) return;
  if (IPNWebDocument* doc = control->GetDocumentOf(page)) {
    doc->AttachUIHandler();
    doc->Release();
  }
}

LMPanelWnd::~LMPanelWnd() {
  if (web_) web_->Destroy();
  web_ = nullptr;
  webLib_.reset();
}

intptr_t LMPanelWnd::OnMessage(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  if (code == plat::kMsgCommand && (wParam & 0xFFFF) == kCloseButtonId) {
    OnClose();
    return 0;
  }
  // Other commands stay here: the panel's own dispatcher, not the parent-posting one.
  return LMSkinWnd::OnMessage(code, wParam, lParam);
}

int LMPanelWnd::OnCreate() {
  const LMConfig& config = GetLMConfig();
  if (!LoadSkin(config.mainSkin)) return -1;
  SetShaped(true);
  std::u16string caption = plat::fromCodePage(config.closeCaption);
  if (caption.size() > 255) caption.resize(255);
  if (!closeBtn_.CreateButton(caption, config.closeBtn, hwnd_, kCloseButtonId)) return -1;
  closeBtn_.LoadSkin(config.closeSkin);  // without its bitmap the button draws itself
  return CreateWebControl() ? 0 : -1;
}

bool LMPanelWnd::CreateWebControl() {
  if (!webLib_) webLib_ = plat::DynLib::loadByName(kWebCtrlLibrary);
  if (!webLib_) return false;
  auto create = webLib_->function<PNCreateWebCtrlFn>("PNCreateWebCtrl");
  if (!create) return false;
  const plat::Rect& r = GetLMConfig().webCtrl;
  web_ = create(&kPNWebCtrlVersion, hwnd_, r.left, r.top, r.width(), r.height());
  if (!web_) return false;
  web_->SetEventSink(&events_);
  web_->Show();
  return true;
}

void LMPanelWnd::SetDrag(bool enabled, bool allowed) {
  dragEnabled_ = enabled;
  dragAllowed_ = allowed;
}

void LMPanelWnd::ShowPanel(bool show, const std::string& address) {
  if (show) {
    if (!web_) CreateWebControl();
    if (web_ && address.size() > 5) web_->Navigate(address.c_str());
    Show(true);
    return;
  }
  if (web_) {
    web_->Stop();
    web_->Destroy();
    web_ = nullptr;
  }
  Show(false);
}

void LMPanelWnd::OnClose() {
  if (!web_) return;
  IPNWebDocument* doc = web_->GetDocument();
  if (!doc) return;
  char* html = doc->GetElementHtml("evaluate");
  const bool stay = html && plat::equalsNoCase(plat::fromCodePage(html), u"yes");
  if (!stay) {
    ShowPanel(false, std::string());
    plat::windows().setFocus(parent_);
  }
  doc->FreeString(html);
  doc->Release();
}

void LMPanelWnd::DrawOutline(plat::Point at) {
  const int dx = at.x - downPt_.x, dy = at.y - downPt_.y;
  const plat::Rect r{startRect_.left + dx, startRect_.top + dy, startRect_.right + dx,
                     startRect_.bottom + dy};
  // A child draws on its parent, a pop-up on the screen.
  const plat::WinId on = plat::windows().parent(hwnd_);
  plat::ui::xorOutline(on, plat::gfx::Rect{r.left, r.top, r.right, r.bottom});
}

void LMPanelWnd::OnLButtonDown(uint32_t keys, int x, int y) {
  if (dragEnabled_ && dragAllowed_) {
    plat::WindowSystem& ws = plat::windows();
    ws.setCapture(hwnd_);
    dragging_ = true;
    firstMove_ = true;
    downPt_ = plat::Point{x, y};
    lastPt_ = downPt_;
    // The window rectangle: the parent's client coordinates for a child, the screen's
    // for a pop-up; the window model keeps it so.
    startRect_ = ws.windowRect(hwnd_);
  }
  LMSkinPanel::OnLButtonDown(keys, x, y);
}

void LMPanelWnd::OnMouseMove(uint32_t keys, int x, int y) {
  if (dragging_) {
    if (firstMove_)
      firstMove_ = false;
    else
      DrawOutline(lastPt_);  // XOR again: the previous outline goes
    DrawOutline(plat::Point{x, y});
    lastPt_ = plat::Point{x, y};
  }
  LMSkinPanel::OnMouseMove(keys, x, y);
}

void LMPanelWnd::OnLButtonUp(uint32_t keys, int x, int y) {
  if (!dragging_) {
    LMSkinPanel::OnLButtonUp(keys, x, y);
    return;
  }
  plat::WindowSystem& ws = plat::windows();
  if (ws.capture() == hwnd_) ws.releaseCapture();
  dragging_ = false;
  if (firstMove_) return;  // pressed and released without a move: the panel stays
  // The outline drawn last goes (it lies where the last move put it, which need not be
  // where the button came up).
  DrawOutline(lastPt_);
  const plat::Rect r = ws.windowRect(hwnd_);
  ws.move(hwnd_, startRect_.left + (x - downPt_.x), startRect_.top + (y - downPt_.y), r.width(), r.height());
}
