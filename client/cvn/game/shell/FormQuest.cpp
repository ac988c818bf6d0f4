// The quest window.
#include "client/cvn/game/shell/FormQuest.h"

#include <algorithm>

#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/ScpSprite.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"
#include "include/common/CommandCodes.h"
#include "platform/text/Numbers.h"
#include "server/engine/Protocol.h"

namespace {

// Runs the quest window from loading its layout to sending the quest's action. Show sorts the
// stored quests and fills the list; each row keeps its quest's index in that vector as text, and
// selection and the action button both go back through that index. Selecting a row marks the quest
// read and asks the server for the detail, and the action button stays disabled until that detail
// arrives. A non-null back_ means the window is up: events, details and ticks reaching a hidden
// window are dropped by testing it.
constexpr int32_t kCharacterPriority = 99999998;
// One above the character, so the two overlapping pictures have a fixed order on the window.
constexpr int32_t kEyePriority = 99999999;

// Icon cells of the skin's "Img\interface.png": unread and read, 16 x 16.
constexpr int32_t kUnreadLeft = 96, kReadLeft = 112, kIconTop = 240, kIconSize = 16;

// The search ends at the array's end, so a name that fills the whole array without a terminator is
// still read within bounds.
std::u16string QuestName(const QuestRecord& q) {
  return std::u16string(q.name, std::find(q.name, q.name + std::size(q.name), u'\0'));
}

std::u16string QuestAction(const QuestRecord& q) {
  return std::u16string(q.action, std::find(q.action, q.action + std::size(q.action), u'\0'));
}

// A sprite of a one-cell ".stx" picture on a node of its own, added under the parent.
Vorn::SceneNode* MakePictureNode(Vorn::SceneNode* parent, const std::u16string& nodeName,
                                 const std::u16string& spriteName, const std::u16string& file,
                                 int32_t priority) {
  Vorn::SceneNode* node = parent->CreateChild(nodeName);
  if (!node) return nullptr;
  // A sprite that cannot be created leaves an empty node, which is still returned and can be
  // placed; only a missing node gives null.
  if (Vorn::Sprite* sprite = Vorn::GetSceneManager().CreateSprite(spriteName, file, 1, 1, false))
    node->AttachSprite(sprite);
  node->SetPriority(priority);
  return node;
}

}  // namespace

// These registrations are made once and not per show, so the events also arrive while the window
// is hidden; OnEvent then returns at its first test.
FormQuest::FormQuest() {
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name : {u"ResetDevice", u"BtQuestClose Click", u"BtQuestEx Click"})
    events.Register(name, this);
  RegisterCommand(cmd::kQuestDetail);
}

FormQuest::~FormQuest() {
  Hide();
}

// A quest without an entry yields the default "0" and so counts as unread; only the exact text "1"
// means read.
bool FormQuest::ReadFlag(int32_t questId) {
  return ReadIniString(u"quest", IntToWString(questId), u"0", 2, AccountCacheFile()) == u"1";
}

void FormQuest::WriteFlag(int32_t questId) {
  // The account's folder may not exist before the first flag is written, so it is made first.
  CreateFolderPath(AccountFolder());
  WriteIniString(u"quest", IntToWString(questId), u"1", AccountCacheFile());
}

bool FormQuest::HasOpenQuestFor(const std::u16string& name) const {
  return std::any_of(quests_.begin(), quests_.end(),
                     [&](const QuestRecord& q) { return q.state > 0 && QuestName(q) == name; });
}

// Where open quests share a name, the first in the vector decides, and Show reorders that vector.
// With no match the key "-1" is looked up, which gives false as long as no such entry exists.
bool FormQuest::IsQuestRead(const std::u16string& name) const {
  int32_t id = -1;
  for (const QuestRecord& q : quests_)
    if (q.state > 0 && QuestName(q) == name) {
      id = q.id;
      break;
    }
  return ReadFlag(id);
}

void FormQuest::Show() {
  Vorn::SceneNode* root = GetApp()->InterfaceRoot();
  if (!root) return;
  Hide();  // every show loads the layout anew
  Vorn::LoadLayoutFile(root, GetApp()->Engine().SkinFolder() + u"Quest.xml");
  // Looked up before the other nodes because Hide removes the layout through back_; an incomplete
  // layout can then be taken down by the Hide below.
  back_ = root->FindChild(u"QuestBack");
  LayoutNodes nodes(u"Quest.xml");
  window_ = nodes.Need<Vorn::SceneNode>(back_, u"frmQuest");
  caption_ = nodes.Need<Vorn::GUILabel>(window_, u"labCaption");
  list_ = nodes.Need<Vorn::GUIList>(window_, u"QuestList");
  action_ = nodes.Need<Vorn::GUIButton>(window_, u"BtQuestEx");
  actionLabel_ = nodes.Need<Vorn::GUILabel>(action_, u"labbtEx1");
  infoPanel_ = nodes.Need<Vorn::SceneNode>(window_, u"picLabQuestInfo");
  infoContent_ = nodes.Need<Vorn::SceneNode>(infoPanel_, u"picLabQuestInfoContent");
  detail_ = nodes.Need<Vorn::SceneNode>(infoContent_, u"frmQuestDetail");
  info_ = nodes.Need<Vorn::GUILabel>(infoContent_, u"labInfo");
  if (!back_ || !nodes.Complete()) {
    // The layout is not what the window needs: the loader or the check said why.
    Hide();
    return;
  }
  back_->SetVisible(false);

  character_ = MakePictureNode(back_, u"QuestChar", u"quest_char", u"\\Map\\Treasure\\quest_char.stx",
                               kCharacterPriority);
  eye_ = MakePictureNode(back_, u"QuestCharEye", u"quest_char_eye", u"\\Map\\Treasure\\quest_char_eye.stx",
                         kEyePriority);
  // Called directly to place the window for the current display. It has to follow the creation of
  // the character and the eye, because PlaceCharacter skips nodes that are still null.
  OnEvent(u"ResetDevice", u"");
  if (eye_) eye_->SetVisible(false);
  back_->SetVisible(true);
  // The first blink comes after three seconds; OnTick chooses the later intervals.
  SetInterval(3.0f);

  list_->Clear();
  action_->Disable();
  // Sorts quests_ itself, so it must run before FillList stores indices into it. Quests with equal
  // order keep the sequence in which they were set.
  std::stable_sort(quests_.begin(), quests_.end(),
                   [](const QuestRecord& a, const QuestRecord& b) { return a.order < b.order; });
  FillList();
  // selected_ outlives Hide, so a reopened window selects the last row again. That raises the
  // select event, and OnSelect requests the detail anew for the freshly loaded layout.
  if (selected_ != -1) list_->Select(selected_);
  back_->SetVisible(true);
}

// Every pointer into the layout is cleared along with the node, so nothing keeps pointing into the
// removed tree. A second call does nothing, and a missing app is tolerated because the destructor
// also comes through here.
void FormQuest::Hide() {
  if (!back_) return;
  if (Vorn::SceneNode* root = GetApp() ? GetApp()->InterfaceRoot() : nullptr) root->RemoveChild(back_);
  back_ = window_ = infoPanel_ = infoContent_ = detail_ = character_ = eye_ = nullptr;
  caption_ = info_ = actionLabel_ = nullptr;
  list_ = nullptr;
  action_ = nullptr;
}

void FormQuest::FillList() {
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (size_t i = 0; i < quests_.size(); ++i) {
    const QuestRecord& q = quests_[i];
    if (q.state <= 0) continue;
    // Taken before the row is added, so it is the new row's number. It falls behind i once a
    // closed quest is skipped: with a closed quest at index 0, row 0 belongs to index 1.
    const int32_t n = list_->GetItemCount();
    // A 16 x 16 cell chosen by the quest's id: id 3 gives left 64 and right 80.
    const Vorn::ItemRect rect{16 * q.id + 16, 0, 16 * q.id + 32, 16};
    if (!list_->AddItem(QuestName(q), u"", &rect)) continue;
    SetIcon(list_, n, ReadFlag(q.id));
    const std::u16string item = u"QuestList item" + IntToWString(n);
    // Event names carry the row number, so each row needs its own registrations to reach the
    // wildcard branches of OnEvent.
    events.Register(u"Select " + item, this);
    events.Register(item + u" MSWheel Up", this);
    events.Register(item + u" MSWheel Down", this);
    list_->SetItemData(n, IntToWString(int32_t(i)));
  }
  UpdateQuestIcon();
}

// The icon is found by its name below the row, "QuestList icon0" for row 0; a row template without
// such a plane simply shows none.
void FormQuest::SetIcon(Vorn::GUIList* list, int32_t index, bool read) {
  Vorn::SceneNode* row = list->GetItem(index);
  auto* icon = dynamic_cast<Vorn::GUIPlane*>(FindNodeBelow(row, u"QuestList icon" + IntToWString(index)));
  if (!icon) return;
  const int32_t left = read ? kReadLeft : kUnreadLeft;
  icon->AddImageRect(GetApp()->Engine().SkinFolder() + u"Img\\interface.png", left, left + kIconSize,
                     kIconTop, kIconTop + kIconSize, true, 0);
}

void FormQuest::UpdateQuestIcon() const {
  // Closed quests do not count, and an empty list is all read, so the icon is hidden in both
  // cases.
  const bool allRead = std::none_of(quests_.begin(), quests_.end(),
                                    [](const QuestRecord& q) { return q.state > 0 && !ReadFlag(q.id); });
  auto* icon = dynamic_cast<Vorn::ScpSprite*>(Vorn::GetSceneManager().FindSprite(u"BtQuestIcon1"));
  if (!icon) return;
  icon->Show(!allRead);
  if (!allRead) icon->PlayAction(u"Render");
}

// Uses the window's current screen position, so it must run after the window has been moved. For a
// window at (100, 100), 200 high, and a picture 64 high, the character goes to (72, 186) and the
// eye to (100, 186): both share the character's height and thus the same top edge.
void FormQuest::PlaceCharacter() {
  const int32_t x = window_->GetScreenX(), y = window_->GetScreenY();
  int32_t height = 0;
  if (character_) {
    if (Vorn::Sprite* s = Vorn::GetSceneManager().FindSprite(u"quest_char")) height = int32_t(s->GetHeight());
    character_->SetPositionInt(x - 28, y + int32_t(window_->GetHeight()) - height - 50, 0);
  }
  if (eye_) eye_->SetPositionInt(x, y + int32_t(window_->GetHeight()) - height - 50, 0);
}

int32_t FormQuest::OnEvent(const std::u16string& name, const std::u16string&) {
  if (!back_) return 0;
  if (name == u"ResetDevice") {
    const DisplayState& display = GetDisplayState();
    // The window is centred in what remains beside 218 pixels of width and 51 of height. On a 1024
    // x 768 display with back_ at x 0 that is 806 x 717, so a 200 x 200 window lands at (303,
    // 258).
    const int32_t w = display.width - 218 - back_->GetX(), h = display.height - 51;
    window_->SetPositionInt(w / 2 - int32_t(window_->GetWidth()) / 2,
                            h / 2 - int32_t(window_->GetHeight()) / 2, 0);
    if (auto* plane = dynamic_cast<Vorn::GUIPlane*>(back_)) plane->SetImageSize(0, w, h);
    PlaceCharacter();
  } else if (name == u"BtQuestClose Click") {
    Hide();
  } else if (WildcardMatch(name, u"Select QuestList item*")) {
    OnSelect();
  } else if (name == u"BtQuestEx Click") {
    const int32_t i = plat::wtoi(list_->GetItemData(list_->GetSelected()));
    // The quests may have been replaced while the window was shown.
    if (list_->GetSelected() < 0 || i < 0 || size_t(i) >= quests_.size()) return 0;
    GetApp()->Network().Send(MakeMessage(cmd::kQuestAction, 4, quests_[i].id));
    Hide();
  } else if (WildcardMatch(name, u"QuestList item* MSWheel Up")) {
    list_->Scroll(-1);
  } else if (WildcardMatch(name, u"QuestList item* MSWheel Down")) {
    list_->Scroll(1);
  }
  return 0;
}

void FormQuest::OnSelect() {
  const int32_t s = list_->GetSelected();
  const int32_t i = plat::wtoi(list_->GetItemData(s));
  // The row's index may lie past the end if SetQuests shortened the vector under a shown list;
  // nothing is then marked or sent.
  if (s < 0 || i < 0 || size_t(i) >= quests_.size()) return;
  const QuestRecord& q = quests_[i];
  actionLabel_->SetText(ExpandLngText(QuestAction(q), false));
  // The quest counts as read from the moment it is selected, without waiting for the server's
  // answer. The flag must be written before UpdateQuestIcon, which reads it back from the file.
  WriteFlag(q.id);
  SetIcon(list_, s, true);
  UpdateQuestIcon();
  selected_ = s;
  GetApp()->Network().Send(MakeMessage(cmd::kQuestSelect, 4, q.id));
}

int FormQuest::OnCommand(uint16_t code, ACE_Message_Block* block) {
  if (code == cmd::kQuestDetail) OnDetail(block);
  return 0;
}

void FormQuest::OnDetail(ACE_Message_Block* block) {
  if (!back_) return;
  std::string text;
  ReadString(*block, text, block->length());
  const std::string utf8 = WideToUtf8(ExpandLngText(AnsiToWide(text), true));
  // The previous detail is removed first; otherwise the new document would be added beside it.
  detail_->RemoveAllChildren();
  info_->SetVisible(false);
  Vorn::LoadLayoutText(detail_, u"QuestDetailFromServer", utf8);
  action_->Enable();
}

void FormQuest::OnTick(float elapsedSeconds) {
  if (!back_ || !eye_) return;
  // The length of the wait just ended tells the phase: after a long one the eye picture is shown
  // for 0.1 seconds, after a short one it is hidden for 2 to 4 seconds. No separate state is kept.
  if (elapsedSeconds >= 1.0f) {
    eye_->SetVisible(true);
    SetInterval(0.1f);
  } else {
    eye_->SetVisible(false);
    SetInterval(RandomFloat(2.0f, 4.0f));
  }
}
