// The service-panel module: configuration, panel window, login and showing.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "platform/core/Utf.h"
#include "platform/fs/Profile.h"
#include "webpanel/lmieclient/PNLMIEClient.h"

namespace {

// Layout of the panel from the configuration file.
struct LMConfig {
  int32_t mainX = 100, mainY = 100, mainW = 396, mainH = 385;
  std::string mainSkin = "./LM/LMMainWnd.bmp";
  int32_t closeX = 356, closeY = 8, closeW = 20, closeH = 20;
  std::string closeCaption;
  std::string closeSkin = "./LM/LMCloseBtn.bmp";
  int32_t webX = 12, webY = 33, webW = 371, webH = 305;

  // Reads section "UI"; a missing key or a value with the wrong number of fields fails,
  // keeping the values read before it.
  bool Read(const char* path) {
    std::u16string file = plat::utf8ToUtf16(path);
    auto value = [&](const char16_t* key) {
      return plat::utf16ToUtf8(plat::Profile::read(file, u"UI", key, u"", 1024));
    };
    char a[1024], b[1024];
    std::string v = value(u"LMMainWnd");
    if (v.empty() || std::sscanf(v.c_str(), "%d,%d,%d,%d,%1023s", &mainX, &mainY, &mainW, &mainH, a) != 5)
      return false;
    mainSkin = a;
    v = value(u"LMCloseBtn");
    if (v.empty() ||
        std::sscanf(v.c_str(), "%d,%d,%d,%d,%1023s ,%1023s", &closeX, &closeY, &closeW, &closeH, a, b) != 6)
      return false;
    closeCaption = a;
    closeSkin = b;
    v = value(u"LMWebCtrl");
    return !v.empty() && std::sscanf(v.c_str(), "%d,%d,%d,%d", &webX, &webY, &webW, &webH) == 4;
  }
};

LMConfig& GetLMConfig() {
  static LMConfig config;
  return config;
}

// The SDK client of the logged-in account.
struct LMSdkClient {
  ~LMSdkClient() {
    if (client) FreeLMClient(client);
  }
  LMClient* client = nullptr;
  int32_t gameId = 0, area = 0, third = 0;
  std::string userName, text;
  bool loggedIn = false;

  std::string PageAddress(int32_t a, int32_t b) {
    if (!loggedIn || !client) return {};
    char buffer[1024] = {};
    int32_t size = 512;
    if (!client->GetPageAddress(a, gameId, area, b, third, userName.c_str(), text.c_str(), buffer, &size))
      return {};
    buffer[sizeof buffer - 1] = 0;
    return buffer;
  }
};

intptr_t PanelProc(plat::WinId win, uint32_t code, uintptr_t wp, intptr_t lp) {
  return plat::windows().defaultProc(win, code, wp, lp);
}

class LMIEClientModule;
LMIEClientModule* g_module = nullptr;

class LMIEClientModule final : public IPNLMIEClient {
 public:
  ~LMIEClientModule() override {
    if (panel_) plat::windows().destroy(panel_);
  }

  int32_t Init(plat::WinId parent, int32_t mode, const char* configPath) override {
    if (!GetLMConfig().Read(configPath ? configPath : "./LMConfig.dat")) return -1;
    mode_ = mode;
    if (panel_) plat::windows().destroy(panel_);
    panel_ = 0;
    plat::WindowSystem& ws = plat::windows();
    if (!ws.classExists(u"PNLMPANEL") &&
        !ws.registerClass(
            plat::WindowClass{u"PNLMPANEL", plat::kCsHRedraw | plat::kCsVRedraw, PanelProc, 0, true}))
      return -3;
    const LMConfig& c = GetLMConfig();
    plat::CreateParams p;
    p.className = u"PNLMPANEL";
    p.title = u"Lumette";
    p.style = mode == 1 ? plat::kWsChild : plat::kWsPopup;
    p.x = c.mainX;
    p.y = c.mainY;
    p.width = c.mainW;
    p.height = c.mainH;
    p.parent = parent;
    if (mode == 1 && !ws.isWindow(parent)) return -3;
    panel_ = ws.create(p);
    if (!panel_) return -3;
    parent_ = parent;
    return 0;
  }

  int32_t Login(int32_t gameId, int32_t area, int32_t third, const char* userName, const char* text,
                LMLoginCallback callback) override {
    LMClient* client = LMSdkCreateClient();
    if (sdk_.client) FreeLMClient(sdk_.client);
    sdk_.client = client;
    if (!client) return -2;
    if (client->Login(gameId, third, userName, callback) < 0) return -2;
    sdk_.gameId = gameId;
    sdk_.area = area;
    sdk_.third = third;
    sdk_.userName = userName ? userName : "";
    sdk_.text = text ? text : "";
    sdk_.loggedIn = true;
    return 0;
  }

  bool Show(int32_t a, int32_t b, bool show) override {
    std::string address = show ? sdk_.PageAddress(a, b) : std::string();
    plat::WindowSystem& ws = plat::windows();
    if (!panel_ || !ws.isWindow(panel_)) return false;
    // Centre the panel in its parent when any edge sticks out.
    plat::Rect pr = ws.windowRect(panel_);
    plat::Rect parentRect = ws.windowRect(parent_);
    plat::Rect area = ws.parent(panel_) ? ws.clientRect(parent_) : parentRect;
    if (pr.left < area.left || pr.top < area.top || pr.right > area.right || pr.bottom > area.bottom)
      Move((parentRect.width() - pr.width()) / 2, (parentRect.height() - pr.height()) / 2);
    ws.showCursor(true);
    ws.show(panel_, show ? plat::kSwShow : plat::kSwHide);
    lastAddress_ = address;
    return true;
  }

  bool IsVisible() override { return panel_ && plat::windows().isVisible(panel_); }

  bool EnableDrag(bool enabled, bool allowed) override {
    if (!panel_) return false;
    dragEnabled_ = enabled;
    dragAllowed_ = allowed;
    return true;
  }

  bool IsDragEnabled() override { return dragEnabled_; }

  bool Move(int32_t x, int32_t y) override {
    plat::WindowSystem& ws = plat::windows();
    if (!panel_ || !ws.isWindow(panel_)) return false;
    plat::Rect r = ws.windowRect(panel_);
    return ws.move(panel_, x, y, r.width(), r.height());
  }

  bool GetPosition(int32_t* x, int32_t* y) override {
    if (!panel_) return false;
    plat::Rect r = plat::windows().windowRect(panel_);
    *x = r.left;
    *y = r.top;
    return true;
  }

  bool Resize(int32_t, int32_t) override { return false; }

  bool GetSize(int32_t* width, int32_t* height) override {
    if (!panel_) return false;
    plat::Rect r = plat::windows().windowRect(panel_);
    *width = r.width();
    *height = r.height();
    return true;
  }

  int32_t GetMode() override { return mode_; }

  void Release() override {
    if (--refCount_ == 0) {
      g_module = nullptr;
      delete this;
    }
  }

  int32_t AddRef() override { return ++refCount_; }
  int32_t GetRefCount() override { return refCount_; }

 private:
  int32_t refCount_ = 0;
  plat::WinId panel_ = 0;
  plat::WinId parent_ = 0;
  bool dragEnabled_ = false;
  bool dragAllowed_ = false;
  int32_t mode_ = 1;
  LMSdkClient sdk_;
  std::string lastAddress_;
};

}  // namespace

extern "C" IPNLMIEClient* PNLMIEClientGetModule() {
  if (!g_module) g_module = new (std::nothrow) LMIEClientModule;
  return g_module;
}
