// The updater window.
#include "client/cvn/game/shell/frmDownload.h"

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIScrollBar.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/net/update/DownloadQueue.h"
#include "client/cvn/net/update/PatchList.h"
#include "platform/core/Process.h"
#include "platform/fs/Files.h"

namespace {

// The flag is a function-local static, so it is shared by each frmDownload made in this process
// and stays set after the window is deleted.
bool& LogoStartedFlag() {
  static bool started = false;
  return started;
}

// The address of the update list as the downloader reports it when it has arrived.
std::u16string UpdateListAddress() {
  return Vorn::AnsiToWide(EncodeBlanks(GetUpdateListUrl()));
}

}  // namespace

bool frmDownload::LogoStarted() {
  return LogoStartedFlag();
}

// The layout is loaded first, because the window and its two controls can be found by name only
// once it is in the tree. A missing child or one of another type leaves its pointer null, and
// later uses check for that.
frmDownload::frmDownload() {
  ClientApp* app = GetApp();
  Vorn::SceneNode& root = Vorn::GetSceneManager().GetRoot();
  Vorn::LoadLayoutFile(&root, app->Engine().SkinFolder() + u"Update.xml");
  gameRoot_ = app->GameRoot();
  window_ = root.FindChild(u"UpdateDownload");
  if (window_) {
    state_ = dynamic_cast<Vorn::GUILabel*>(window_->FindChild(u"UpdatelabState"));
    progress_ = dynamic_cast<Vorn::GUIScrollBar*>(window_->FindChild(u"UpdatelabProgress"));
  }
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name : {u"UpdateQuit Click", u"UpdateDownload UnLoad", u"Program Exit",
                               u"Show Download", u"Hide Download", u"Download Pulse"})
    events.Register(name, this);
  // The download is queued after the events are registered, so that this object is already
  // listening when the first "Download Pulse" comes.
  GetDownloadQueue().Add(GetUpdateListUrl(), nullptr, 0, 0);
}

frmDownload::~frmDownload() {
  GetDownloadQueue().ClearStatusRoutine();
}

int32_t frmDownload::OnEvent(const std::u16string& name, const std::u16string& argument) {
  if (name == u"UpdateQuit Click") {
    // The cancel has to come first, since nothing after exitProcess runs.
    GetPatchList().Cancel();
    plat::exitProcess(0);
  }
  if (name == u"UpdateDownload UnLoad" || name == u"Program Exit") {
    // After the delete no member may be touched, so this branch returns at once, with
    // kEventRestart instead of kEventContinue.
    delete this;
    return Vorn::kEventRestart;
  }
  if (name == u"Show Download") {
    if (gameRoot_) gameRoot_->SetVisible(false);
    if (window_) window_->SetVisible(true);
  } else if (name == u"Hide Download") {
    if (gameRoot_) gameRoot_->SetVisible(true);
    if (window_) window_->SetVisible(false);
  } else if (name == u"Download Pulse") {
    Progress(argument);
  }
  return Vorn::kEventContinue;
}

// Each pulse refreshes the status and the bar, whichever file it reports. Past the address
// comparison the code runs only for a pulse that names the update list itself.
void frmDownload::Progress(const std::u16string& argument) {
  DownloadQueue& queue = GetDownloadQueue();
  if (state_) state_->SetText(queue.StatusText() + u" " + queue.SpeedText());
  if (progress_) progress_->SetValue(queue.ProgressPercent());
  if (argument != UpdateListAddress()) return;
  queue.ClearLastUrl();
  // The list names which files are out of date; they are fetched when first read.
  const std::u16string file = Vorn::AnsiToWide(UrlFileName(GetUpdateListUrl()));
  // LoadList comes before the removal, because the downloaded file is deleted from the program
  // folder right afterwards.
  GetPatchList().LoadList(file, true);
  plat::files::remove(Vorn::GetProgramDir() + u"\\" + file);
  // If the list arrives again, it is still loaded and its file removed, but "Start Logo" is not
  // posted a second time.
  if (LogoStartedFlag()) return;
  LogoStartedFlag() = true;
  Vorn::GetEventManager().Post(u"Start Logo", u"", false);
  if (window_) window_->SetVisible(false);
  if (ClientApp* app = GetApp()) app->Device().ResetDevice();
}
