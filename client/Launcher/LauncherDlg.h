// The launcher's main window: a borderless picture with the publisher's page, the list
// of game servers, a status line, a progress bar and three picture buttons (Start,
// Options, Cancel), and the update flow behind it. It fetches the server list
// "servers2.set" when it opens, the chosen server's file list "clientup.lst" when the
// player picks a server, and on Start the files that are out of date; when the
// launcher's own program was among them it hands over to the replacer "stagehand.dll"
// and ends the process. It ends with OK once everything is in place; the application
// then starts the game.
//
// The download worker reports on its own thread; each report is carried to the
// user-interface thread and the worker waits until the dialog has handled it (so a
// report and its effects keep their order, and the worker waits while the hand-over
// box is open). Once the dialog is gone, reports are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/Launcher/GrpButton.h"
#include "client/Launcher/ProgressCtrlX.h"
#include "client/Launcher/TStatic.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WebBrowser.h"

class CLauncherApp;

// The state of the update flow, shared by the dialog and its progress handling.
struct UpdateState {
  std::u16string ownArchivePath;  // the launcher's file with ".ezp" for its last four characters
  std::string fileListUrl;        // the chosen server's [update] followed by "clientup.lst"
  bool fileListProcessed = false;
  bool handOverStarted = false;
  std::u16string speedText;
};

class CLauncherDlg : public plat::ui::Dialog {
 public:
  enum : int {
    kStart = 1,
    kCancel = 2,
    kWebPage = 1000,
    kOptions = 1001,
    kStatus = 1018,
    kProgress = 1020,
    kServerList = 1092,
  };

  // The dialog from the launcher's built-in template 102.
  explicit CLauncherDlg(CLauncherApp& app);
  ~CLauncherDlg() override;

  // Runs the dialog modally; kIdOk, kIdCancel, or -1 (with the error box) when it
  // cannot be made.
  intptr_t DoModal();

  const UpdateState& State() const { return state_; }
  // The server list's address: the update server's root followed by "/servers2.set".
  static std::string ServerListUrl();
  // The address of the publisher's update page.
  static std::u16string UpdatePageUrl();

 protected:
  bool onInitDialog() override;
  void onCommand(int id, uint32_t code, plat::WinId control) override;
  void onOk() override { OnStart(); }
  void onCancel() override { OnCancelUpdate(); }
  void onDestroy() override;
  intptr_t windowProc(uint32_t code, uintptr_t wParam, intptr_t lParam) override;

 private:
  struct Bridge;

  void OnDownloadProgress();
  void FillServerList();
  void OnServerSelected();
  void OnStart();
  void OnOptions();
  void OnCancelUpdate();
  void StartHandOver();
  void StopReports();

  CLauncherApp& app_;
  UpdateState state_;
  CGrpButton start_, options_, cancel_;
  CTStatic status_;
  CProgressCtrlX progress_;
  plat::ui::ListBox servers_;
  plat::ui::WebBrowser page_;
  plat::gfx::Bitmap background_, icon_;
  std::shared_ptr<Bridge> bridge_;
};
