// The launcher's main dialog and its update flow.
#include "client/Launcher/LauncherDlg.h"

#include <condition_variable>
#include <mutex>

#include "client/Launcher/LauncherApp.h"
#include "client/Launcher/LauncherResources.h"
#include "client/Launcher/Options.h"
#include "client/Launcher/ProcessCloser.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/net/update/DownloadQueue.h"
#include "client/cvn/net/update/PatchList.h"
#include "include/common/ProtocolConstants.h"
#include "platform/core/Process.h"
#include "platform/core/Utf.h"
#include "platform/fs/Files.h"
#include "platform/fs/PathMap.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/Shell.h"
#include "platform/text/Case.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Paint.h"

using namespace plat;
using namespace Vorn;

namespace {

// A report of the download worker, posted to the dialog (wParam: its ticket).
constexpr uint32_t kMsgDownloadReport = kMsgUser + 0x120;

// Drives the update as a chain of downloads, recognising each finished step by the queue's last
// URL. Opening the dialog queues the server list, and choosing a server queues its file list,
// whose arrival enables the start button. Starting fetches the listed files, and the dialog ends
// with OK once the queue is empty. The download worker posts a ticket for each report and sleeps
// until the user-interface thread has handled it, so StopReports must release it before the dialog
// goes away.
constexpr size_t kMaxPath = 260;
constexpr int kServerCount = 98;
constexpr int kIniValueSize = 257;  // values of at most 256 characters
constexpr size_t kMaxSpeedText = 25;
constexpr char16_t kServerFile[] = u"servers2.set";
constexpr char16_t kReplacer[] = u"stagehand.dll";

const char16_t* const kGameClients[] = {u"cvn.exe",  u"cvn2.exe", u"cvn3.exe", u"cvn4.exe", u"cvn5.exe",
                                        u"cvn6.exe", u"cvn7.exe", u"cvn8.exe", u"cvn9.exe", u"cvn10.exe"};

std::u16string ServerFile() {
  return GetProgramDir() + u"\\" + kServerFile;
}

// Keys count from 1. A missing key gives an empty text, which FillServerList takes as the end of
// the list.
std::u16string ServerValue(std::u16string_view section, int n) {
  return ReadIniString(section, asciiToUtf16(std::to_string(n)), u"", kIniValueSize, ServerFile());
}

std::string Narrow(std::u16string_view text) {
  return toCodePage(text);
}

std::u16string Wide(std::string_view text) {
  return fromCodePage(text);
}

}  // namespace

// Carries the worker's reports to the user-interface thread and lets the worker wait
// until each has been handled, or until the dialog stopped taking reports.
struct CLauncherDlg::Bridge {
  std::mutex m;
  std::condition_variable cv;
  bool open = true;
  WinId win = 0;
  // The last ticket given out and the highest one finished; both start at 0, so the first ticket
  // is 1.
  uint64_t posted = 0, handled = 0;

  // On the worker.
  void Report() {
    std::unique_lock<std::mutex> lock(m);
    if (!open) return;
    const uint64_t ticket = ++posted;
    windows().post(win, kMsgDownloadReport, uintptr_t(ticket), 0);
    // The wait releases the lock, which Handled() and Close() need. With ticket 3 and handled at 2
    // the worker sleeps until Handled(3) arrives; testing open as well lets Close() free it when
    // that message is never processed.
    cv.wait(lock, [&] { return !open || handled >= ticket; });
  }
  void Handled(uint64_t ticket) {
    std::lock_guard<std::mutex> lock(m);
    if (ticket > handled) handled = ticket;
    cv.notify_all();
  }
  void Close() {
    std::lock_guard<std::mutex> lock(m);
    open = false;
    cv.notify_all();
  }
  bool IsOpen() {
    std::lock_guard<std::mutex> lock(m);
    return open;
  }
};

// Trailing slashes are dropped, so a host setting ending in two slashes still gets exactly one
// before the file name. OnDownloadProgress compares the same result with the finished URL.
std::string CLauncherDlg::ServerListUrl() {
  std::string root = Narrow(ReadSetting(u"Options", u"UpdateHost", Wide(cvn::kDefaultUpdateHost)));
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root + "/" + Narrow(kServerFile);
}

std::u16string CLauncherDlg::UpdatePageUrl() {
  std::u16string host = ReadSetting(u"Web", u"Host", Wide(cvn::kDefaultWebHost));
  while (!host.empty() && host.back() == u'/') host.pop_back();
  return host + u"/update2/";
}

// A resource that fails to load becomes an empty template here; DoModal detects it by its lack of
// controls.
CLauncherDlg::CLauncherDlg(CLauncherApp& app)
    : ui::Dialog(LoadDialogResource(kDialogMain).value_or(ui::DialogTemplate{})), app_(app) {
  ui::registerWebBrowserClass();
}

CLauncherDlg::~CLauncherDlg() {
  StopReports();
}

intptr_t CLauncherDlg::DoModal() {
  if (dialogTemplate().controls.empty()) {
    std::string why;
    // Loaded a second time only to obtain the reason for the failure. The -1 returned below
    // becomes exit code 1 in InitInstance.
    LoadDialogResource(kDialogMain, &why);
    ShowErrorBox(utf8ToUtf16(why), u"Launcher");
    return -1;
  }
  const intptr_t result = runModal();
  if (result == -1) ShowErrorBox(utf8ToUtf16(error()), u"Launcher");
  return result;
}

bool CLauncherDlg::onInitDialog() {
  // The own archive: the program's file with ".ezp" for its last four characters.
  std::u16string own =
      (GetProgramDir() + u"\\" + GetFileName(moduleFileName(), true, false)).substr(0, kMaxPath);
  // A path ending in Launcher.exe gives one ending in Launcher.ezp. Its file name later tells
  // OnDownloadProgress that the launcher's own archive has arrived.
  state_.ownArchivePath = own.size() >= 4 ? own.substr(0, own.size() - 4) + u".ezp" : own;

  if (auto icon = LoadBitmapResource(kIconApp)) icon_ = std::move(*icon);
  setText(u"Corvane Update");

  page_.attach(item(kWebPage));
  page_.navigate(UpdatePageUrl());

  // Reports of the download worker reach OnDownloadProgress on this thread.
  bridge_ = std::make_shared<Bridge>();
  bridge_->win = handle();
  // The routine holds its own share of the bridge, so a report still under way when the dialog
  // ends touches the bridge and not the destroyed dialog.
  GetDownloadQueue().SetStatusRoutine(
      [bridge = bridge_](int32_t argument) {
        if (argument != 0) bridge->Report();
      },
      1);
  // Queued after the routine is set, so that the list's arrival is reported. Reports are posted
  // messages, so the controls attached below are ready before the first is handled.
  GetDownloadQueue().Add(ServerListUrl(), nullptr, 0, 0);

  // The pictures.
  auto picture = [](int id) { return LoadBitmapResource(id).value_or(gfx::Bitmap{}); };
  if (auto b = LoadBitmapResource(kBitmapBackground)) background_ = std::move(*b);
  start_.subclass(item(kStart));
  options_.subclass(item(kOptions));
  cancel_.subclass(item(kCancel));
  // Picture ids follow the order of CGrpButton::State: kBitmapStart + 2 is the hover picture. This
  // dialog disables only the start button, so the other two get no disabled picture.
  for (int s = 0; s < 4; ++s) start_.SetBitmap(CGrpButton::State(s), picture(kBitmapStart + s));
  for (int s = 0; s < 3; ++s) options_.SetBitmap(CGrpButton::State(s), picture(kBitmapOptions + s));
  for (int s = 0; s < 3; ++s) cancel_.SetBitmap(CGrpButton::State(s), picture(kBitmapCancel + s));
  status_.subclass(item(kStatus));
  progress_.subclass(item(kProgress));
  servers_.attach(item(kServerList));

  app_.NotifyPlugin(handle());

  progress_.send(ui::kPbmSetBkColor, 0, intptr_t(gfx::rgb(0xFF, 0xFF, 0xFF)));
  progress_.setRange(0, 100);
  progress_.setText(u"%d%%");

  if (commandLine() == u"-option") OnOptions();

  // Stays disabled until a chosen server's file list has been read, because OnStart works from
  // that list.
  start_.enable(false);
  return true;
}

void CLauncherDlg::onCommand(int id, uint32_t code, WinId control) {
  if (id == kServerList && code == ui::kLbnSelChange) {
    OnServerSelected();
    return;
  }
  // Other notifications stop here; the base class sees only clicks of buttons not handled below.
  if (code != ui::kBnClicked) return;
  switch (id) {
    case kStart:
      OnStart();
      break;
    case kOptions:
      OnOptions();
      break;
    case kCancel:
      OnCancelUpdate();
      break;
    default:
      ui::Dialog::onCommand(id, code, control);
  }
}

void CLauncherDlg::onDestroy() {
  StopReports();
}

// May be called repeatedly, and before onInitDialog has made a bridge. Clearing the routine is not
// enough: a worker already inside Report() needs Close() to wake it.
void CLauncherDlg::StopReports() {
  if (!bridge_) return;
  GetDownloadQueue().ClearStatusRoutine();
  bridge_->Close();
}

intptr_t CLauncherDlg::windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam) {
  switch (code) {
    case kMsgDownloadReport: {
      // The worker waits until this returns (or the dialog stops taking reports).
      std::shared_ptr<Bridge> bridge = bridge_;
      // A message still queued when the bridge closes is acknowledged without touching the queue
      // or the controls.
      if (bridge && bridge->IsOpen()) OnDownloadProgress();
      if (bridge) bridge->Handled(uint64_t(wParam));
      return 0;
    }
    case kMsgEraseBkgnd:
      if (auto* dc = reinterpret_cast<gfx::Canvas*>(wParam)) {
        const Rect c = clientRect();
        dc->stretch(background_, background_.bounds(), gfx::Rect{0, 0, c.width(), c.height()});
      }
      return 1;
    case kMsgCtlColorListBox:
      if (WinId(lParam) == servers_.handle()) {
        if (auto* dc = reinterpret_cast<gfx::Canvas*>(wParam)) {
          dc->setBkMode(gfx::BkMode::Transparent);
          dc->setTextColour(gfx::rgb(0xFF, 0xFF, 0xFF));
        }
        return ui::kHollowBrush;
      }
      break;
    case kMsgNcHitTest:
      // The whole window is its caption: dragging anywhere moves it.
      return kHtCaption;
    case kMsgSize: {
      const intptr_t r = ui::Dialog::windowProc(code, wParam, lParam);
      // The background is stretched to the client area, so a new size changes the whole picture.
      invalidate();
      return r;
    }
    case kMsgPaint:
      if (style() & kWsMinimize) {
        gfx::Canvas dc = ui::beginPaint(handle());
        const Rect c = clientRect();
        dc.blit(icon_, icon_.bounds(),
                gfx::Point{(c.width() - icon_.width()) / 2, (c.height() - icon_.height()) / 2});
        return 0;
      }
      break;
  }
  return ui::Dialog::windowProc(code, wParam, lParam);
}

void CLauncherDlg::OnDownloadProgress() {
  DownloadQueue& queue = GetDownloadQueue();
  progress_.setPos(queue.ProgressPercent());

  // The rate in whole kilobytes per second; nothing while it is 0.
  std::u16string speed = queue.SpeedText();
  if (speed == u"0KB/s") speed.clear();
  state_.speedText = speed.substr(0, kMaxSpeedText);
  status_.SetText(queue.StatusText() + u" " + state_.speedText);

  const std::string last = queue.LastUrl();
  // The flag keeps later reports with the same last URL from loading the list again; choosing a
  // server resets it.
  if (!state_.fileListProcessed && !state_.fileListUrl.empty() && last == EncodeBlanks(state_.fileListUrl)) {
    state_.fileListProcessed = true;
    const std::u16string listName = Wide(UrlFileName(state_.fileListUrl));
    PatchList& list = GetPatchList();
    list.LoadList(listName, false);
    files::remove(GetProgramDir() + u"\\" + listName);
    status_.SetText(
        GetLanguageTable().GetText(list.Entries().empty() ? u"Downloadinf_04" : u"Downloadinf_05"));
    start_.enable(true);
    // Without this return an empty queue would satisfy the last check below and end the dialog
    // before the player presses start.
    return;
  }
  if (!last.empty() && last == EncodeBlanks(ServerListUrl())) {
    FillServerList();
    status_.SetText(u" ");
    return;
  }
  if (!state_.handOverStarted && !last.empty() &&
      toLower(Wide(UrlFileName(last))) == toLower(GetFileName(state_.ownArchivePath, true, false))) {
    StartHandOver();
    return;
  }
  if (state_.fileListProcessed && queue.Empty()) endDialog(ui::kIdOk);
}

void CLauncherDlg::StartHandOver() {
  state_.handOverStarted = true;
  const std::u16string appName = GetFileName(moduleFileName(), true, true);
  messageBox(handle(), GetLanguageTable().GetText(u"Downloadinf_03"), appName, kMbOk);
  const std::u16string folder = GetProgramDir();
  // The helper is started as a process of its own, whatever its extension, with the program folder
  // as its second argument.
  createProcess((folder + u"\\" + kReplacer).substr(0, kMaxPath), folder);
  GetDownloadQueue().Cancel();
  // The worker is still waiting for the report being handled here, and exitProcess comes before
  // windowProc could call Handled(), so closing the bridge is what releases it.
  StopReports();
  exitProcess(0);
}

void CLauncherDlg::FillServerList() {
  for (int i = 1; i <= kServerCount; ++i) {
    // The first gap ends the list: with entries 1, 2 and 4 only two servers appear. Row k
    // therefore stands for server k + 1, provided the rows keep this order.
    if (ServerValue(u"client", i).empty()) break;
    servers_.addString(ServerValue(u"name", i));
  }
}

void CLauncherDlg::OnServerSelected() {
  const int k = servers_.getCurSel();
  if (k < 0) return;
  // The list box has no background of its own: the dialog's picture shows through.
  const gfx::Rect under = ui::rectInTop(servers_.handle());
  ui::invalidate(handle(), &under);

  // Row 2 reads key 3 of the update section and selects server "3". The file name is appended
  // directly, so the value must end with its own slash.
  state_.fileListUrl = Narrow(ServerValue(u"update", k + 1)) + "clientup.lst";
  app_.SetSelectedServer(asciiToUtf16(std::to_string(k + 1)));
  state_.fileListProcessed = false;

  DownloadQueue& queue = GetDownloadQueue();
  // Downloads for the previously chosen server are dropped first, so that they cannot mix with the
  // new server's files.
  queue.Cancel();
  queue.Clear();
  queue.Add(state_.fileListUrl, nullptr, 0, 0);
  start_.enable(false);
}

void CLauncherDlg::OnStart() {
  ProcessCloser closer;
  // Runs before both ways out, so running clients are closed even when there is nothing to fetch.
  for (const char16_t* name : kGameClients) closer.CloseByName(name);
  PatchList& list = GetPatchList();
  // With nothing to fetch, no further report would come to end the dialog, so it ends here.
  if (list.Entries().empty()) {
    endDialog(ui::kIdOk);
    return;
  }
  list.FetchAll(UrlFolder(state_.fileListUrl), false);
  // Prevents a second press from queuing the files again; from here OnDownloadProgress ends the
  // dialog.
  start_.enable(false);
}

void CLauncherDlg::OnOptions() {
  COptions options;
  options.DoModal(handle());
}

void CLauncherDlg::OnCancelUpdate() {
  GetDownloadQueue().Cancel();
  // Any result but OK keeps InitInstance from starting the game.
  endDialog(ui::kIdCancel);
}
