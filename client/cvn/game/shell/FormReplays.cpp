// The replay list.
#include "client/cvn/game/shell/FormReplays.h"

#include <algorithm>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ReplayFile.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "platform/fs/Files.h"

// Lists the replay files of the program folder and starts the chosen one in the session's battle
// view. The window is built on the first Show and kept until Hide, while the rows are read from
// the folder again on every Show. Each row stores its file's path relative to the program folder,
// and the play event hands that text to the battle view. Events that arrive while no window is
// built are ignored.
FormReplays::FormReplays() {
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name :
       {u"ResetDevice", u"BtReplaysClose Click", u"BtReplaysPlay Click", u"ReplaysList LB DClick"})
    events.Register(name, this);
}

FormReplays::~FormReplays() {
  Hide();
}

void FormReplays::Show() {
  if (!back_) {
    Vorn::SceneNode* root = GetApp()->InterfaceRoot();
    if (!root) return;
    Vorn::LoadLayoutFile(root, GetApp()->Engine().SkinFolder() + u"Replays.xml");
    LayoutNodes nodes(u"Replays.xml");
    back_ = nodes.Need<Vorn::SceneNode>(root, u"ReplaysBack");
    form_ = nodes.Need<Vorn::SceneNode>(back_, u"frmReplays");
    list_ = nodes.Need<Vorn::GUIList>(form_, u"ReplaysList");
    // With a required node missing, the partly found layout is taken down again, and the next Show
    // tries to load it anew.
    if (!nodes.Complete()) {
      Hide();
      return;
    }
    OnEvent(u"ResetDevice", u"");
  }
  // The window may still be built from an earlier Show, and without this its rows would be listed
  // twice.
  list_->Clear();
  for (const std::u16string& path : Vorn::ListFolder(Vorn::GetProgramDir() + u"\\Replays", u"*.frp", false))
    AddRow(path);
  back_->SetVisible(true);
}

// A file that cannot be read or whose header is refused returns before a row is added, so skipped
// files leave no gap in the row numbers.
void FormReplays::AddRow(const std::u16string& path) {
  const auto bytes = plat::files::readAll(path);
  if (!bytes) return;
  StarSystemRecord system;
  if (!ReadReplayHeader(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                        system))
    return;
  // Stops at the array's end if the name has no terminator.
  const std::u16string systemName(system.name,
                                  std::find(system.name, system.name + std::size(system.name), u'\0'));
  // Read before AddItem, so it is the number the new row gets and the one its child names and
  // events carry.
  const int32_t n = list_->GetItemCount();
  const std::u16string name = Vorn::GetFileName(path, true, false);
  Vorn::SceneNode* row = list_->AddItem(systemName);
  if (!row) return;
  const std::u16string index = Vorn::IntToWString(n);
  if (auto* icon = dynamic_cast<Vorn::GUIPlane*>(FindNodeBelow(row, u"ReplaysList battle" + index)))
    icon->AddImageRect(GetApp()->Engine().SkinFolder() + u"Img\\interface.png", 64, 80, 240, 256, true, 0);
  if (auto* label = dynamic_cast<Vorn::GUILabel*>(FindNodeBelow(row, u"ReplaysList name" + index)))
    label->SetText(systemName);
  // For a file "c.frp" the stored text is "\Replays\c.frp"; PlayReplay receives it unchanged.
  list_->SetItemData(n, u"\\Replays\\" + name);
  Vorn::EventManager& events = Vorn::GetEventManager();
  events.Register(u"ReplaysList item" + index + u" MSWheel Up", this);
  events.Register(u"ReplaysList item" + index + u" MSWheel Down", this);
}

// Also clears the pointers, so IsBuilt turns false and a repeated call does nothing. The app may
// already be gone when the destructor calls this.
void FormReplays::Hide() {
  if (!back_) return;
  if (Vorn::SceneNode* root = GetApp() ? GetApp()->InterfaceRoot() : nullptr) root->RemoveChild(back_);
  back_ = form_ = nullptr;
  list_ = nullptr;
}

int32_t FormReplays::OnEvent(const std::u16string& name, const std::u16string&) {
  if (!back_) return 0;
  if (name == u"ResetDevice") {
    const DisplayState& display = GetDisplayState();
    int32_t w = display.width, h = display.height;
    // In a game the window is centred in the space left beside 218 pixels of width and 51 of
    // height. At 1024 x 768 with back_ at x 0 that is 806 x 717, which puts a 200 x 100 form at
    // (303, 308).
    if (GetApp()->InGame()) {
      w = display.width - back_->GetX() - 218;
      h = display.height - 51;
    } else {
      back_->SetPositionInt(0, 0, 0);
    }
    form_->SetPositionInt(w / 2 - int32_t(form_->GetWidth()) / 2, h / 2 - int32_t(form_->GetHeight()) / 2, 0);
    if (auto* plane = dynamic_cast<Vorn::GUIPlane*>(back_)) plane->SetImageSize(0, w, h);
  } else if (Vorn::WildcardMatch(name, u"ReplaysList * MSWheel Up")) {
    list_->Scroll(-1);
  } else if (Vorn::WildcardMatch(name, u"ReplaysList * MSWheel Down")) {
    list_->Scroll(1);
  } else if (name == u"ReplaysList LB DClick") {
    // A double click is turned into the play button's event, so both ways of starting a replay run
    // through the same handlers.
    Vorn::GetEventManager().Post(u"BtReplaysPlay Click", u"", false);
  } else if (name == u"BtReplaysPlay Click") {
    // On the title screen (no session) the title screen's own handler plays the replay.
    Game* game = GetGame();
    if (!GetApp()->InGame() || !game || list_->GetSelected() < 0) return 0;
    // The selected path must be read before Hide, which clears list_.
    game->BattleView().PlayReplay(list_->GetItemData(list_->GetSelected()));
    Hide();
  } else if (name == u"BtReplaysClose Click") {
    Hide();
  }
  return 0;
}
