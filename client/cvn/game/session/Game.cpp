// The game session object: construction and end, the main screen's layout and events, the
// session's server messages and its tick.
#include "client/cvn/game/session/Game.h"

#include <ace/OS_NS_sys_time.h>

#include <cstring>

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIOptional.h"
#include "client/cvn/engine/gui/GUIPlane.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/input/Mouse.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/ScpSprite.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/sound/Sound.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/economy/ConstructionLists.h"
#include "client/cvn/game/session/AccountFiles.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/session/GameNet.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/LoginServer.h"
#include "client/cvn/game/shell/frmLogin.h"
#include "client/cvn/net/records/LocalClock.h"
#include "client/cvn/net/records/RecordMessages.h"
#include "include/common/CommandCodes.h"
#include "platform/shell/Shell.h"
#include "server/engine/MessageBlock.h"

namespace {

// The one place that holds the current session. SetCurrent fills it, the destructor empties it and
// GetGame reads it. Being a local static, it is ready however early it is asked for.
Game*& Slot() {
  static Game* game = nullptr;
  return game;
}

constexpr int32_t kLoadingPriority = 99999999;
constexpr int kShowDefault = 10;  // the shell's default show mode

// Indexed by Game::Decoration, so the order here must follow the enumerators and not the numbers
// in the names. FindHudNodes stores node i under name i, and LayOutHud would move the wrong pieces
// if the two lists drifted apart.
constexpr const char16_t* kDecorationNames[Game::kDecorationCount] = {
    u"~MainWindow1",    u"~MainWindow2",  u"~MainWindow2a", u"~MainWindow3",  u"~MainWindow4",
    u"~MainWindow5",    u"~MainWindow6",  u"~MainWindow7",  u"~MainWindow8",  u"~MainWindow9",
    u"~MainWindowMiMi", u"~MainWindow11", u"~MainWindow12", u"~MainWindow10", u"~MainWindow13",
    u"~MainWindow10a",  u"~MainWindow14", u"~MainWindow15", u"~MainWindow16"};

// The constructor registers the session for these names. A new branch in OnEvent stays silent
// until its event is added here.
constexpr const char16_t* kEvents[] = {u"ResetDevice",
                                       u"Map_Solar Click",
                                       u"Map_Galaxy Click",
                                       u"RB Down",
                                       u"RB Up",
                                       u"Mouse Move",
                                       u"Galaxy Map LB Down",
                                       u"LB Up",
                                       u"BtResearch Click",
                                       u"BtFleetMake Click",
                                       u"BtDesign Click",
                                       u"BtCommander Click",
                                       u"BtNation Click",
                                       u"BtFriend Click",
                                       u"BtRanking Click",
                                       u"BtQuest Click",
                                       u"BtSystem Click",
                                       u"Esc Key Down",
                                       u"BtEx Click",
                                       u"Mouse Enter labAD",
                                       u"Mouse Exit labAD",
                                       u"labAD LB Down",
                                       u"Button_PlanetManager Click",
                                       u"Button_FleetManager Click",
                                       u"Button_Help Click"};

// Message codes the constructor registers for OnCommand; kGoodbye and kNotice are registered just
// before them. A new case in OnCommand needs its code in one of the two places.
constexpr uint16_t kCommands[] = {
    cmd::kPlayerRecord,  cmd::kArmyOfPlayer,   cmd::kCommander,     cmd::kPlayerValue,  cmd::kTechTable,
    cmd::kBuildingTable, cmd::kComponentTable, cmd::kHullTable,     cmd::kDesign,       cmd::kNations,
    cmd::kArmies,        cmd::kQuests,         cmd::kJoinRequests,  cmd::kOwnNation,    cmd::kArmy,
    cmd::kAccepted,      cmd::kVoteCandidates, cmd::kRound,         cmd::kSessionStart, cmd::kTickerLink,
    cmd::kTicker,        cmd::kTickerClear,    cmd::kNationMembers, cmd::kArmyMembers,  cmd::kFriendList,
    cmd::kFriendOnline,  cmd::kFriendOffline,  cmd::kMail,          cmd::kReplay,       cmd::kMusic,
    cmd::kOverlayNotice, cmd::kExchangeRate};

// A node anywhere below the root, depth first.
Vorn::SceneNode* FindNode(Vorn::SceneNode* root, const std::u16string& name) {
  if (!root) return nullptr;
  // Direct children are tried before their subtrees, so with a repeated name a node close to the
  // root wins. A null root gives null, which lets lookups be nested without checks in between.
  if (Vorn::SceneNode* direct = root->FindChild(name)) return direct;
  for (const auto& [childName, child] : root->Children())
    if (Vorn::SceneNode* found = FindNode(child.get(), name)) return found;
  return nullptr;
}

// Gives null both for a missing node and for a node of another type, so callers need one check.
Vorn::GUILabel* Label(Vorn::SceneNode* node) {
  return dynamic_cast<Vorn::GUILabel*>(node);
}

void SetText(Vorn::SceneNode* node, const std::u16string& text) {
  if (Vorn::GUILabel* label = Label(node)) label->SetText(text);
}

// A piece missing from the skin counts as width 0, so the layout sums still work without it.
int32_t Width(Vorn::SceneNode* node) {
  return node ? static_cast<int32_t>(node->GetWidth()) : 0;
}

int32_t Height(Vorn::SceneNode* node) {
  return node ? static_cast<int32_t>(node->GetHeight()) : 0;
}

// Places a node; an absent coordinate keeps the node's own.
void Place(Vorn::SceneNode* node, std::optional<int32_t> x, std::optional<int32_t> y) {
  if (node) node->SetPositionInt(x.value_or(node->GetX()), y.value_or(node->GetY()), 0);
}

void ColourMapButton(Vorn::SceneNode* node, int32_t r, int32_t g, int32_t b) {
  if (auto* plane = dynamic_cast<Vorn::GUIPlane*>(node)) {
    // Images 0 and 1 get the same colour, so the tint stays when the button switches between them.
    plane->SetImageColor(0, r, g, b);
    plane->SetImageColor(1, r, g, b);
  }
}

// The payload as a narrow text, without what follows a zero byte.
std::string NarrowPayload(ACE_Message_Block& block) {
  std::string text(block.rd_ptr(), block.length());
  // Without a zero byte, find gives npos and substr keeps the whole text. The block's read
  // position isn't moved.
  return text.substr(0, text.find('\0'));
}

// The payload from the read position as a UTF-16 text, cut at its first zero unit; an odd
// last byte is ignored.
std::u16string WidePayload(ACE_Message_Block& block) {
  // Five bytes make two units, and the last byte is left out. The copy goes through memcpy because
  // the read position need not be aligned for 16-bit units.
  std::u16string text(block.length() / 2, u'\0');
  std::memcpy(text.data(), block.rd_ptr(), text.size() * 2);
  return text.substr(0, text.find(u'\0'));
}

// Reads a fixed text field of a record. A field filled to its last unit has no terminator, so the
// scan also stops at N.
template <size_t N>
std::u16string FieldText(const char16_t (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return std::u16string(field, n);
}

// One record; a shorter payload is reported to ".\error.log" and the message dropped.
template <typename R>
bool ReadOne(R& record, ACE_Message_Block& block) {
  // The record is put in its initial state before the length check. A full read moves the block
  // on, which OnRound and OnSessionStart use to read what follows the record.
  InitFixedRecord(record);
  if (block.length() < sizeof(R)) {
    ReadFixedRecord(record, block);  // the report
    return false;
  }
  return ReadFixedRecord(record, block);
}

// payload length / record size records; a shorter tail is ignored.
template <typename R>
std::vector<R> ReadArray(ACE_Message_Block& block) {
  // Whole division sets the count: 250 bytes with records of 100 give two, and the last 50 bytes
  // stay unread. An empty payload gives an empty list.
  std::vector<R> out(block.length() / sizeof(R));
  for (R& r : out) {
    InitFixedRecord(r);
    ReadFixedRecord(r, block);
  }
  return out;
}

// Shows a notice in the common dialog ("Common.xml" of the skin), without button texts.
void ShowNoticeBox(const std::u16string& text) {
  ClientApp* app = GetApp();
  // Without an interface root there is nothing to attach the box to, and the notice is dropped
  // here.
  if (!app || !app->InterfaceRoot()) return;
  Vorn::GUI_CommonDialog::ShowMessageBox(app->InterfaceRoot(), app->Engine().SkinFolder() + u"Common.xml",
                                         text, u"");
}

ACE_Time_Value Now() {
  return ACE_OS::gettimeofday();
}

// The difference between server and local time as the record helpers want it, or zero without an
// app. Records that carry times go through it once, when they arrive.
records::ClockOffset AppClockOffset() {
  ClientApp* app = GetApp();
  const ACE_Time_Value offset = app ? app->ClockOffset() : ACE_Time_Value::zero;
  records::ClockOffset o;
  o.seconds = offset.sec();
  o.microseconds = static_cast<int32_t>(offset.usec());
  return o;
}

}  // namespace

// Null while no session is current: before SetCurrent, and after the session's destructor has run.
Game* GetGame() {
  return Slot();
}

// A new title screen after the session ended (it makes its login conversation, which
// shows the notice posted for it).
void ReturnToTitleScreen() {
  new frmLogin;
}

// Builds a message from length raw bytes and sends it on the app's connection. Values go out as
// they lie in memory. Without an app the call does nothing.
void SendGameMessage(uint16_t code, const void* payload, uint16_t length) {
  ClientApp* app = GetApp();
  if (!app) return;
  ACE_Message_Block* block = Vorn::MakeMessageBlock(code, length);
  Vorn::WriteBytes(*block, payload, length);
  app->Network().Send(block);
}

void SendGameInt(uint16_t code, int32_t value) {
  SendGameMessage(code, &value, sizeof value);
}

void SendGameByte(uint16_t code, uint8_t value) {
  SendGameMessage(code, &value, sizeof value);
}

// Builds the session in a fixed order: loading picture, layout, node lookup, first arrangement,
// maps, handlers, account files. Each step uses what the earlier ones made. The channel shared by
// the record stores gets a test that turns false as soon as OnConnectionClosed sets closed_.
Game::Game() : channel_(GetApp() ? &GetApp()->Network() : nullptr, [this] { return !closed_; }) {
  // These records are looked at before the server has filled them; OnPlayerRecord, for one,
  // compares ownNation_.id with 0.
  InitFixedRecord(ownNation_);
  InitFixedRecord(ownArmy_);
  InitFixedRecord(round_);
  commanders_.SetChannel(&channel_);
  designs_.SetChannel(&channel_);
  armyOfPlayer_.SetChannel(&channel_);
  armies_.SetChannel(&channel_);
  ClientApp* app = GetApp();
  // The overlay stays off during loading. OnSessionStart turns it on again.
  if (app && app->Overlay()) app->Overlay()->SetActive(false);

  // The loading picture shows at once, while the rest is built.
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  loadingWindow_ = scene.GetRoot().CreateChild(u"LoadingWindow");
  Vorn::SeedRandom();
  // Picks one of three pictures, 1.spt to 3.spt, with the generator seeded on the line above.
  const std::u16string file = u"\\Pic\\splash\\" + Vorn::IntToWString(Vorn::RandomInt(1, 3)) + u".spt";
  if (loadingWindow_) {
    if (Vorn::Sprite* picture = scene.CreateSSprite(u"LoadingSP", file)) {
      loadingWindow_->AttachSprite(picture);
      picture->StretchToScreen(false);
    }
    loadingWindow_->SetPriority(kLoadingPriority);
    loadingWindow_->SetTextureFilter(2, 2, 1);
    loadingWindow_->AddLayerKey(254);
  }
  // Draws one frame by hand. The constructor doesn't return to the main loop until everything is
  // loaded, so the picture wouldn't be seen otherwise.
  scene.RenderFrame();

  // Clears the app-wide player record, so nothing of an earlier session shows before the first
  // kPlayerRecord.
  if (app) InitFixedRecord(app->Player());
  Vorn::SceneNode* ui = app ? app->InterfaceRoot() : nullptr;
  if (ui) Vorn::LoadLayoutFile(ui, app->Engine().SkinFolder() + u"Main.xml");
  chat_.Load();
  chat_.ShowHelp();

  // Must follow the loading of Main.xml, since the nodes it looks for come from that layout.
  FindHudNodes();
  if (Vorn::Sprite* mimi = scene.FindSprite(u"~MainWindowMiMi20")) mimi->SetTextureFilter(2, 2, 1);
  if (btFleetMake_) btFleetMake_->SetVisible(false);
  // Marks the galaxy button as the current map, in the colour ShowGalaxyMap uses.
  ColourMapButton(mapGalaxy_, 100, 100, 200);
  if (auto* icon = dynamic_cast<Vorn::GUIPlane*>(btFriendIcon_); icon && app)
    icon->SetImage(app->Engine().SkinFolder() + u"Img\\mail.scp", 1, 1, true);
  // Starts hidden. LoadMails at the end of the constructor may turn it on, so it has to stay after
  // this line.
  if (Vorn::Sprite* blink = scene.FindSprite(u"BtFriendIcon1")) blink->Show(false);

  // Called directly instead of waiting for the event, so the main screen fits the window from the
  // start.
  OnEvent(u"ResetDevice", u"");
  battle_.OnEvent(u"ResetDevice", u"");
  if (app) app->SetInGame(true);

  // "GameWindow" in the layout only marks where the maps go. Its priority and position are copied
  // to both map scenes, and then it is removed.
  if (Vorn::SceneNode* place = mainWindow_ ? mainWindow_->FindChild(u"GameWindow") : nullptr) {
    const int32_t priority = place->GetPriority();
    const int32_t x = place->GetX();
    const int32_t y = place->GetY();
    galaxy_.BuildScene(mainWindow_, priority, x, y);
    solarNode_.Build(mainWindow_, priority, x, y, 0);
    // Planets and battle share one node, which is why ShowSolarMap and ShowGalaxyMap switch them
    // together.
    solarNode_.AttachGraph(&solar_);
    solarNode_.AttachGraph(&battle_);
    arrow_.Build(ui);
    galaxy_.SetArrow(&arrow_);
    mainWindow_->RemoveChildByName(u"GameWindow");
  }

  // Handlers are registered once the nodes and maps exist, so a message or event can't meet a
  // half-built session.
  RegisterCommand(cmd::kGoodbye);
  RegisterCommand(cmd::kNotice);
  SetDefaultHandler();
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name : kEvents) events.Register(name, this);
  for (uint16_t code : kCommands) RegisterCommand(code);

  LoadBlacklist();
  LoadMails();
  if (Vorn::AudioBase* sound = Vorn::GetSound()) sound->PlayMusic(u"\\BGM\\political.ogg", true);
}

// Undoes the app-wide changes of the constructor. It also runs at the end of OnConnectionClosed,
// which has done some of the same steps already, so they have to bear a second run.
Game::~Game() {
  ClientApp* app = GetApp();
  if (app && app->Overlay()) app->Overlay()->NotifyUserLeft();
  if (app) app->SetInGame(false);
  // Clears the slot only if it still points here. A newer session that has called SetCurrent keeps
  // its place.
  if (Slot() == this) Slot() = nullptr;
  // This node was built under the main window, so it is unloaded before the interface's children
  // are removed.
  solarNode_.Unload();
  if (app && app->InterfaceRoot()) app->InterfaceRoot()->RemoveAllChildren();
  RemoveLoadingWindow();
  if (app) InitFixedRecord(app->Player());
}

// Takes the name from the label, so it is the expanded text on screen: empty for a player without
// a nation and until the nation's record has arrived.
std::u16string Game::NationName() const {
  auto* label = dynamic_cast<Vorn::GUILabel*>(labNationName_);
  return label ? label->GetText() : std::u16string();
}

// Makes this the session GetGame returns. The id also filters OnPlayerRecord, which drops records
// of other players.
void Game::SetCurrent(int32_t playerId) {
  Slot() = this;
  playerId_ = playerId;
}

void Game::RemoveLoadingWindow() {
  // Called at session start, at disconnection and from the destructor. The pointer is cleared
  // below, so later calls end here.
  if (!loadingWindow_) return;
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  scene.GetRoot().RemoveChildByName(u"LoadingWindow");  // the node takes its sprite "LoadingSP" along
  loadingWindow_ = nullptr;
}

// Collects plain pointers into the layout tree. A skin may lack some of them, so users check for
// null. They go stale once the interface's children are removed.
void Game::FindHudNodes() {
  ClientApp* app = GetApp();
  Vorn::SceneNode* ui = app ? app->InterfaceRoot() : nullptr;
  mainWindow_ = FindNode(ui, u"MainWindow");
  buttons_ = FindNode(ui, u"Buttons");
  for (size_t i = 0; i < kDecorationCount; ++i) decoration_[i] = FindNode(mainWindow_, kDecorationNames[i]);
  labAD_ = FindNode(mainWindow_, u"labAD");
  labMyName_ = FindNode(mainWindow_, u"labMyName");
  labRankName_ = FindNode(mainWindow_, u"labRankName");
  labLevel_ = FindNode(mainWindow_, u"labLevel");
  labReserch_ = FindNode(mainWindow_, u"labReserch");
  labDate_ = FindNode(mainWindow_, u"labDate");
  labNationName_ = FindNode(mainWindow_, u"labNationName");
  mapSolar_ = FindNode(ui, u"Map_Solar");
  mapGalaxy_ = FindNode(ui, u"Map_Galaxy");
  btFleetMake_ = FindNode(buttons_, u"BtFleetMake");
  // Searched inside BtFriend, so a node of the same name elsewhere in the layout can't be taken.
  btFriendIcon_ = FindNode(FindNode(buttons_, u"BtFriend"), u"BtFriendIcon");
  btPlanetManager_ = FindNode(ui, u"Button_PlanetManager");
  btFleetManager_ = FindNode(ui, u"Button_FleetManager");
  btHelp_ = FindNode(ui, u"Button_Help");
  btClose_ = FindNode(ui, u"Button_Close");
  btQuest_ = FindNode(ui, u"BtQuest");
}

// ---- Events -------------------------------------------------------------------------------

int32_t Game::OnEvent(const std::u16string& name, const std::u16string&) {
  ClientApp* app = GetApp();
  if (name == u"ResetDevice") {
    LayOutHud();
  } else if (name == u"Map_Solar Click") {
    ShowSolarMap();
  } else if (name == u"Map_Galaxy Click") {
    ShowGalaxyMap();
  } else if (name == u"RB Down" || name == u"Galaxy Map LB Down") {
    // The right button drags on every map. The left one does so only through the galaxy map's own
    // event.
    StartDrag();
  } else if (name == u"Mouse Move") {
    if (dragging_) Drag();
  } else if (name == u"RB Up" || name == u"LB Up") {
    // Either button's release ends the drag, whichever one started it.
    dragging_ = false;
    Vorn::GetSceneManager().SetMouseCursor(u"std");
  } else if (name == u"Esc Key Down") {
    UnloadForms(false);
  } else if (name == u"BtResearch Click") {
    // The research screen doesn't open here. The flag makes OnPlayerRecord open it when the next
    // player record arrives, so it shows fresh numbers.
    SendGameInt(cmd::kOpenResearch, 1);
    researchRequested_ = true;
  } else if (name == u"BtFleetMake Click") {
    UnloadForms(false);
    fleet_.Show(solar_.GetPlanetList(), nullptr);
  } else if (name == u"BtDesign Click") {
    UnloadForms(false);
    design_.Show(-1);
  } else if (name == u"BtCommander Click") {
    UnloadForms(false);
    commander_.Show(-1);
  } else if (name == u"BtNation Click") {
    // Only asks the server. The nation screen opens in OnNations, which the answer reaches.
    SendGameInt(cmd::kOpenNation, 1);
  } else if (name == u"BtFriend Click") {
    UnloadForms(false);
    messenger_.Show();
  } else if (name == u"BtRanking Click") {
    UnloadForms(false);
    sort_.Show();
  } else if (name == u"BtQuest Click") {
    UnloadForms(false);
    quest_.Show();
  } else if (name == u"BtSystem Click") {
    UnloadForms(false);
    system_.Show();
  } else if (name == u"BtEx Click") {
    // Switches between personal and national research. In any other mode of the form, or while it
    // is hidden, the button does nothing.
    if (makeForm_.IsVisible() && makeForm_.GetMode() == CommonMakeForm::kResearch)
      ShowNationResearchList(makeForm_);
    else if (makeForm_.IsVisible() && makeForm_.GetMode() == CommonMakeForm::kNationResearch)
      ShowResearchList(makeForm_);
  } else if (name == u"Mouse Enter labAD") {
    if (!tickerLink_.empty()) Vorn::GetSceneManager().SetMouseCursor(u"hclick");
  } else if (name == u"Mouse Exit labAD") {
    Vorn::GetSceneManager().SetMouseCursor(u"std");
  } else if (name == u"labAD LB Down") {
    if (!tickerLink_.empty()) plat::shellOpen(u"open", tickerLink_, u"", kShowDefault);
  } else if (name == u"Button_PlanetManager Click") {
    manager_.RequestList(FormManager::kPlanets);
  } else if (name == u"Button_FleetManager Click") {
    manager_.RequestList(FormManager::kFleets);
  } else if (name == u"Button_Help Click") {
    if (app) app->Engine().ShowHelperPanel();
  }
  return Vorn::kEventContinue;
}

// Arranges the main screen for the current display size, mostly by distance from the right and
// bottom edges. Some pieces are placed by the position of others, so the order of the lines
// matters.
void Game::LayOutHud() {
  const DisplayState& display = GetDisplayState();
  const int32_t w = display.width;
  const int32_t h = display.height;
  auto d = [this](Decoration i) { return decoration_[i]; };
  // At 1024 x 768 this gives 810, 609.
  Place(buttons_, w - 214, h - 159);
  Place(d(kWin3), w - 224, {});
  Place(d(kWin6), w - Width(d(kWin6)) - 205, {});
  Place(d(kWin7), 0, h - Height(d(kWin7)));
  Place(d(kWin8), {}, h - Height(d(kWin8)));
  if (d(kWin1)) Place(d(kWin2a), d(kWin1)->GetX() + Width(d(kWin1)), {});
  Place(d(kWin9), w - Width(d(kWin9)) - 217, h - Height(d(kWin9)));
  Place(d(kWinMiMi), w - 217, {});
  Place(d(kWin12), w - Width(d(kWin12)), {});
  Place(d(kWin10a), w - Width(d(kWin10a)) - 201, {});
  // Joins on to the right end of kWin10a, so it has to come after that piece was moved on the line
  // above.
  if (d(kWin10a)) Place(d(kWin11), d(kWin10a)->GetX() + Width(d(kWin10a)), {});
  Place(d(kWin10), w - Width(d(kWin10)) - 205, {});
  Place(d(kWin13), w - Width(d(kWin13)), {});
  // This piece and the next two share one top edge, chosen so that kWin15 ends at y 440 whatever
  // its height.
  Place(d(kWin14), w - Width(d(kWin14)) - 205, 440 - Height(d(kWin15)));
  Place(d(kWin15), w - 205, 440 - Height(d(kWin15)));
  Place(d(kWin16), w - 13, 440 - Height(d(kWin15)));
  Place(btClose_, w - Width(d(kWin3)) - 232, {});
  // Keeps the ticker's running x, so a change of the display size doesn't restart the text.
  Place(labAD_, static_cast<int32_t>(tickerX_), h - 21);

  // Read after the moves above. Earlier, these would be the positions for the old display size.
  const int32_t x9 = d(kWin9) ? d(kWin9)->GetX() : 0;
  const int32_t x10a = d(kWin10a) ? d(kWin10a)->GetX() : 0;
  // Stretches the piece over the gap between its neighbours. The scale is in percent: with kWin9
  // at x 600 and kWin7 200 wide it is 40000, which is 400 pixels for a picture one pixel wide.
  if (d(kWin8)) d(kWin8)->SetScale(static_cast<float>(x9 - Width(d(kWin7))) * 100.0f, 100.0f);
  if (d(kWin2a)) d(kWin2a)->SetScale(static_cast<float>(x10a - Width(d(kWin1))) * 100.0f, 100.0f);
  // The height is tested because it is the divisor. One factor serves both axes: a screen of 900
  // and a picture of 600 give 150 percent.
  if (Vorn::Sprite* mimi = Vorn::GetSceneManager().FindSprite(u"~MainWindowMiMi20");
      mimi && mimi->GetHeight())
    mimi->SetScale(static_cast<float>(h) / static_cast<float>(mimi->GetHeight()) * 100.0f,
                   static_cast<float>(h) / static_cast<float>(mimi->GetHeight()) * 100.0f);
  // The ticker is visible only between the right end of kWin7 and the left edge of kWin9.
  // ScrollTicker starts and ends each text at these two borders.
  if (Vorn::GUILabel* ad = Label(labAD_)) ad->SetClipRange(Width(d(kWin7)), x9 - Width(d(kWin7)));
}

// Switches from the galaxy to the star system. Nothing is loaded here: solar_ and battle_ show
// what they already hold.
void Game::ShowSolarMap() {
  ColourMapButton(mapGalaxy_, 255, 255, 255);
  ColourMapButton(mapSolar_, 100, 100, 200);
  for (Vorn::SceneNode* b : {btPlanetManager_, btFleetManager_, btHelp_})
    if (b) b->SetVisible(true);
  // A warp being planned is dropped with the galaxy view, so it isn't waiting there when the
  // player comes back.
  galaxy_.CancelWarp();
  galaxy_.Hide();
  solar_.Disable();
  battle_.Disable();
  terrain_.Close();
  solar_.Show();
  battle_.Show();
  arrow_.Hide();
}

// Counterpart of ShowSolarMap: the two swap the button colours and hide each other's scenes. The
// close button has no use on the galaxy and goes too.
void Game::ShowGalaxyMap() {
  ColourMapButton(mapGalaxy_, 100, 100, 200);
  ColourMapButton(mapSolar_, 255, 255, 255);
  galaxy_.Show();
  solar_.Hide();
  battle_.Hide();
  terrain_.Close();
  solar_.Disable();
  battle_.Disable();
  for (Vorn::SceneNode* b : {btPlanetManager_, btFleetManager_, btHelp_})
    if (b) b->SetVisible(true);
  ShowCloseButton(false, u"");
  galaxy_.PointArrowAtHome();
}

void Game::StartDrag() {
  dragging_ = true;
  solar_.Graph().BeginDrag();
  // Remembers where the drag began, so the first Drag measures from here and not from an old
  // position.
  if (Vorn::CMouse* mouse = Vorn::GetMouse()) {
    lastMouseX_ = mouse->GetX();
    lastMouseY_ = mouse->GetY();
  }
  Vorn::GetSceneManager().SetMouseCursor(u"move");
}

void Game::Drag() {
  Vorn::CMouse* mouse = Vorn::GetMouse();
  if (!mouse) return;
  const int32_t dx = mouse->GetX() - lastMouseX_;
  const int32_t dy = mouse->GetY() - lastMouseY_;
  // The first map found showing takes the movement: galaxy, then terrain, then the star system.
  if (galaxy_.IsVisible())
    galaxy_.ScrollMap(dx, dy);
  else if (terrain_.IsShown())
    terrain_.ScrollMap(dx, dy);
  else if (solar_.Graph().IsVisible())
    solar_.Graph().Drag(dx, dy);
  // Each call moves the map by the step since the last one. From x 100 over 130 to 150 the steps
  // are 30 and 20; without this line the second would be 50.
  lastMouseX_ = mouse->GetX();
  lastMouseY_ = mouse->GetY();
}

// Closes the open forms. With fleetOnly, most of them stay, as OnPlayerRecord wants when a record
// arrives while the player is working. The last three go in both cases, so that caller notes what
// was open beforehand and shows it again.
void Game::UnloadForms(bool fleetOnly) {
  if (fleetOnly) {
    // The fleet screen goes when it is not shown (its data would be stale when it comes back).
    if (!fleet_.IsVisible()) fleet_.Hide();
  } else {
    design_.Hide();
    sort_.Hide();
    messenger_.Hide();
    loadRes_.Hide();
    deal_.Close();
    fleetJoin_.Hide();
    fleet_.Hide();
    planet_.Hide();
    planetTrade_.Hide();
    createArmy_.Hide();
    army_.Hide();
    joinArmy_.Hide();
    armyMembers_.Hide();
    armyRequest_.Hide();
    quest_.Hide();
    joinNation_.Hide();
    myNation_.Hide();
    members_.Hide();
    manager_.Hide();
    planetBuild_.Hide();
  }
  makeForm_.Hide();
  commander_.Hide();
  system_.Hide();
}

void Game::ShowFleetMakeButton(bool show) {
  if (btFleetMake_) btFleetMake_->SetVisible(show);
}

// Shows or hides the close button and sets its tip in the same call, so the tip always belongs to
// the current use.
void Game::ShowCloseButton(bool show, const std::u16string& tip) {
  if (!btClose_) return;
  btClose_->SetVisible(show);
  ClientApp* app = GetApp();
  if (auto* plane = dynamic_cast<Vorn::GUIPlane*>(btClose_))
    plane->SetTips(tip, app ? app->Engine().SkinFolder() : u"");
}

// Packs a text as a kGoodbye message and feeds it to the dispatcher as if the server had sent it.
// This way a notice outlives the session: whoever handles the code next shows it. The block isn't
// freed here.
void Game::PostNotice(const std::u16string& text) {
  const std::string narrow = Vorn::WideToNarrow(text);
  ServerMessageHeader header;
  InitFixedRecord(header);
  header.command = cmd::kGoodbye;
  header.length = static_cast<uint32_t>(narrow.size());
  // One spare byte, so an empty text still gets a buffer.
  auto* block = new ACE_Message_Block(narrow.size() + 1);
  Vorn::WriteBytes(*block, narrow.data(), narrow.size());
  Vorn::GetOOLogic().Receive(header, block);
}

// ---- Tick ---------------------------------------------------------------------------------

void Game::OnTick(float dt) {
  // Runs on every tick to keep the text moving. Everything below the timer check runs once per
  // kKeepAliveSeconds.
  ScrollTicker(dt);
  keepAliveTimer_ += dt;
  if (keepAliveTimer_ < kKeepAliveSeconds) return;
  keepAliveTimer_ = 0;
  SendGameByte(cmd::kKeepAlive, 1);
  // The points stand still while the research list is open. No time is lost, as AccrueResearch
  // counts from the time it last accounted for.
  if (!(makeForm_.IsVisible() && makeForm_.GetMode() == CommonMakeForm::kResearch)) AccrueResearch();
  UpdateGameDate();
}

void Game::ScrollTicker(float dt) {
  Vorn::GUILabel* label = Label(labAD_);
  if (ad_.IsEmpty()) {
    if (label) label->SetText(u"");
    return;
  }
  tickerX_ -= kTickerPixelsPerSecond * dt;
  Place(labAD_, static_cast<int32_t>(tickerX_), {});
  // Waits until the text has fully passed the left border. With kWin7 200 wide and a text of 300,
  // the next one is taken once x is below -100.
  if (tickerX_ >= static_cast<float>(Width(decoration_[kWin7]) - Width(labAD_))) return;
  GameAdItem item;
  ad_.Next(item);
  if (label) {
    label->SetText(u"");
    label->SetWidth(1);
    label->SetText(ExpandLngText(item.text, false));
  }
  auto* plane = dynamic_cast<Vorn::GUIPlane*>(labAD_);
  if (!item.link.empty()) {
    if (plane) plane->EnableMouse(true);
    if (labAD_) labAD_->AddLayerKey(254);
    tickerLink_ = item.link;
  } else {
    if (plane) plane->EnableMouse(false);
    // An empty link switches off the hand cursor and the click on the ticker, both of which test
    // tickerLink_.
    tickerLink_.clear();
  }
  // The colour holds red, green and blue from high to low byte: 0xFFFF8C gives 255, 255, 140.
  if (labAD_)
    labAD_->SetColor(static_cast<int32_t>((item.color >> 16) & 0xFF),
                     static_cast<int32_t>((item.color >> 8) & 0xFF), static_cast<int32_t>(item.color & 0xFF));
  // The new text starts at kWin9's left edge, the right border of the visible range, and so slides
  // in from there.
  tickerX_ = static_cast<float>(decoration_[kWin9] ? decoration_[kWin9]->GetX() : 0);
  Place(labAD_, static_cast<int32_t>(tickerX_), {});
}

// Adds the research earned since the last accounting, so the display grows without a message from
// the server. Income is per hour: 100 per hour over 60 seconds gives 1.67, which adds one point
// and keeps 0.67 for the next call.
void Game::AccrueResearch() {
  ClientApp* app = GetApp();
  if (!app) return;
  PlayerRecord& p = app->Player();
  const int64_t elapsed = Now().sec() - p.researchAccountedAt.seconds;
  // Moves the accounted time up to now, so the same seconds aren't paid twice.
  p.researchAccountedAt.seconds += elapsed;
  p.researchFraction += static_cast<float>(p.researchIncome * (static_cast<double>(elapsed) / 3600.0));
  const int32_t whole = static_cast<int32_t>(p.researchFraction);
  // Only whole points are moved. A small remainder waits in the fraction and isn't rounded away.
  if (whole > 0) {
    p.researchPoints += whole;
    p.researchFraction -= static_cast<float>(whole);
  }
  ShowResearchPoints();
}

void Game::ShowResearchPoints() {
  ClientApp* app = GetApp();
  if (app)
    SetText(labReserch_, Vorn::GetLanguageTable().GetText(u"RESOURCE_RPOIN") +
                             Vorn::FormatThousands(app->Player().researchPoints));
}

void Game::UpdateGameDate() {
  const int64_t elapsed = Now().sec() - round_.start.seconds;
  // Counting starts at 1, so the round opens in year 1, month 1, day 1. The start time was moved
  // to the local clock in OnRound, which makes the subtraction valid.
  const int64_t year = elapsed / kGameYear + 1;
  const int64_t month = (elapsed % kGameYear) / kGameMonth + 1;
  const int64_t day = (elapsed % kGameMonth) / kGameDay + 1;
  std::u16string text = Vorn::GetLanguageTable().GetText(u"GAME_LAB_CALEN");
  Vorn::ReplaceString(text, u"%month", Vorn::Utf8ToWide(std::to_string(month)), 0);
  Vorn::ReplaceString(text, u"%day", Vorn::Utf8ToWide(std::to_string(day)), 0);
  Vorn::ReplaceString(text, u"%year", Vorn::Utf8ToWide(std::to_string(year)), 0);
  SetText(labDate_, text);
  // Once the limit is passed, the line is added at each update and not just once.
  if (elapsed > kRoundEndNotice) AddChatLine(Vorn::GetLanguageTable().GetText(u"GAME_ROUND_ED2"));
}

int32_t Game::PointsToNextLevel(const CommanderRecord& commander) const {
  // The leading :: picks the free function from the helpers. Without it the method would call
  // itself.
  return ::PointsToNextLevel(round_, commander);
}

void Game::AddChatLine(const std::u16string& text) {
  chat_.AddMessage({text, Chat::kSystemLine, 0, 0});
}

// ---- Connection ---------------------------------------------------------------------------

int Game::OnConnectionClosed(ACE_Message_Block* block) {
  // Set first, so the channel already counts as closed while the screens below are taken down.
  closed_ = true;
  battle_.Leave(false);
  solar_.ClearSystem();
  solarNode_.Unload();
  ClientApp* app = GetApp();
  if (app && app->InterfaceRoot()) app->InterfaceRoot()->RemoveAllChildren();
  RemoveLoadingWindow();

  std::u16string text;
  // At least one 16-bit unit is needed for a text. A shorter or absent block counts as a close
  // without a reason.
  if (block && block->length() >= 2) text = WidePayload(*block);
  if (!text.empty()) {
    goodbye_ = true;
    PostNotice(text);
    Vorn::GetHtmlLog().Notice(u"Login Server断开：%s", text.c_str());
  } else if (goodbye_) {
    Vorn::GetHtmlLog().Notice(u"Login Server断开.");
    // Clearing the screens above took the goodbye's box away: the login screen shows it.
    if (!goodbyeText_.empty()) PostNotice(goodbyeText_);
  } else {
    // This is a key of the language table and not a text, so the receiver has to translate it, as
    // OnNotice does.
    PostNotice(u"CONNECT_CLOSED");
  }
  // The session ends itself here, so it must have been made with new. Nothing after this line may
  // touch a member; ReturnToTitleScreen is a free function for that reason.
  delete this;
  ReturnToTitleScreen();
  return 0;
}

// ---- Messages -----------------------------------------------------------------------------

int Game::OnCommand(uint16_t code, ACE_Message_Block* block) {
  if (!block) return -1;
  ACE_Message_Block& b = *block;
  ClientApp* app = GetApp();
  switch (code) {
    case cmd::kGoodbye:
      goodbye_ = true;
      goodbyeText_ = Vorn::AnsiToWide(NarrowPayload(b));
      OnNotice(b);
      return 0;
    case cmd::kNotice:
      OnNotice(b);
      return 0;
    case cmd::kSessionStart:
      OnSessionStart(b);
      return 0;
    case cmd::kPlayerRecord:
      OnPlayerRecord(b);
      return 0;
    case cmd::kCommander:
      OnCommander(b);
      return 0;
    case cmd::kPlayerValue: {
      int32_t value = 0;
      // ReadOne comes first in the condition, so a payload that is too short leaves the old limit
      // in place.
      if (ReadOne(value, b) && app) app->Player().commanderLimit = value;
      return 0;
    }
    case cmd::kTechTable:
      // The form lists rows of this table, so it is closed before they are replaced. The three
      // tables below do the same with their forms.
      makeForm_.Hide();
      if (app) app->Tables().research.ReplaceFrom(b);
      return 0;
    case cmd::kBuildingTable:
      makeForm_.Hide();
      if (app) app->Tables().buildingTypes.ReplaceFrom(b);
      return 0;
    case cmd::kComponentTable:
      design_.Hide();
      if (app) app->Tables().components.ReplaceFrom(b);
      // Asks for the player's designs only while none are held, so a second component table
      // doesn't fetch them again.
      if (designs_.All().empty()) SendGameInt(cmd::kRequestDesigns, 1);
      return 0;
    case cmd::kHullTable:
      design_.Hide();
      if (app) app->Tables().hulls.ReplaceFrom(b);
      return 0;
    case cmd::kRound:
      OnRound(b);
      return 0;
    case cmd::kDesign: {
      ShipDesign design;
      if (ReadOne(design, b)) designs_.Store(design.id, design);
      return 0;
    }
    case cmd::kNations:
      OnNations(b);
      return 0;
    case cmd::kOwnNation:
      OnOwnNation(b);
      return 0;
    case cmd::kNationMembers:
      UnloadForms(false);
      members_.Show(ReadArray<MemberRecord>(b));
      return 0;
    case cmd::kAccepted:
      // Needs no reaction, but returning 0 keeps it from being reported as unknown.
      return 0;
    case cmd::kVoteCandidates:
      UnloadForms(false);
      myNation_.Vote().Show(ReadArray<MemberRecord>(b));
      return 0;
    case cmd::kArmies: {
      UnloadForms(false);
      const std::vector<ArmyRecord> armies = ReadArray<ArmyRecord>(b);
      // Every army listed goes into the store as well, so its record is at hand after the list is
      // closed.
      for (const ArmyRecord& a : armies) armies_.Store(a.id, a);
      joinArmy_.Show(armies);
      return 0;
    }
    case cmd::kArmy:
      OnOwnArmy(b);
      return 0;
    case cmd::kArmyMembers: {
      const std::vector<MemberRecord> members = ReadArray<MemberRecord>(b);
      // An empty list leaves the open screens alone. The nation's member list above opens even
      // when it is empty.
      if (members.empty()) return 0;
      UnloadForms(false);
      armyMembers_.Show(members);
      return 0;
    }
    case cmd::kFriendList:
      friends_ = ReadArray<MemberRecord>(b);
      // Posts the tab's own click to redraw the list, so the messenger needs no separate way to
      // refresh.
      if (messenger_.IsVisible()) Vorn::GetEventManager().Post(u"optFriend LB Down", u"", false);
      return 0;
    case cmd::kFriendOnline:
      OnFriendOnline(b, true);
      return 0;
    case cmd::kFriendOffline:
      OnFriendOnline(b, false);
      return 0;
    case cmd::kMail:
      OnMail(b);
      return 0;
    case cmd::kReplay:
      WriteReplay(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.rd_ptr()), b.length()));
      return 0;
    case cmd::kTickerLink: {
      const std::u16string text = WidePayload(b);
      // The first bar splits the message: "News|target" shows "News" and opens "target" on a
      // click. Without a bar the whole text is shown and has no link.
      const size_t bar = text.find(u'|');
      if (bar == std::u16string::npos) {
        ad_.Add(text, u"", 255, 255, 140);
        // Texts from the server are noted, so that kTickerClear can take out just these and leave
        // those of the nation and the army running.
        tickerTexts_.push_back(text);
      } else {
        ad_.Add(text.substr(0, bar), text.substr(bar + 1), 128, 255, 255);
        tickerTexts_.push_back(text.substr(0, bar));
      }
      return 0;
    }
    case cmd::kTicker: {
      const std::u16string text = WidePayload(b);
      ad_.Add(text, u"", 0, 255, 0);
      tickerTexts_.push_back(text);
      return 0;
    }
    case cmd::kTickerClear:
      for (const std::u16string& text : tickerTexts_) ad_.Remove(text);
      tickerTexts_.clear();
      return 0;
    case cmd::kOverlayNotice:
      return OnOverlayNotice(b);
    case cmd::kQuests:
      OnQuests(b);
      return 0;
    case cmd::kArmyOfPlayer: {
      int32_t ids[2] = {0, 0};
      // The two numbers are read as one record of 8 bytes, so a shorter payload stores nothing.
      if (ReadOne(ids, b)) armyOfPlayer_.Store(ids[0], ids[1]);
      return 0;
    }
    case cmd::kJoinRequests:
      UnloadForms(false);
      armyRequest_.Show(ReadArray<MemberRecord>(b));
      return 0;
    case cmd::kMusic:
      if (Vorn::AudioBase* sound = Vorn::GetSound()) sound->PlayMusic(WidePayload(b), false);
      return 0;
    case cmd::kExchangeRate:
      ReadOne(exchangeRate_, b);
      return 0;
    default:
      return -1;
  }
}

void Game::OnNotice(ACE_Message_Block& block) {
  const std::u16string wide = Vorn::AnsiToWide(NarrowPayload(block));
  // A notice comes in two forms. Text starting with "LNG(" is expanded with its arguments, and
  // anything else is looked up whole in the language table.
  const std::u16string text = Vorn::WildcardMatch(wide, u"LNG(*") ? ExpandLngText(wide, false)
                                                                  : Vorn::GetLanguageTable().GetText(wide);
  ShowNoticeBox(text);
  Vorn::GetHtmlLog().Notice(u"Message:%s", text.c_str());
}

// The server's sign that the session is ready: takes away the loading picture, turns the overlay
// on and starts the tick. The payload is two integers followed by a text.
void Game::OnSessionStart(ACE_Message_Block& block) {
  RemoveLoadingWindow();
  ClientApp* app = GetApp();
  if (app && app->Overlay()) app->Overlay()->SetActive(true);
  // A player without a nation is shown the nation screen once the account is old enough. This
  // relies on the player record having come before this message.
  if (app && app->Player().nationId <= 0 &&
      Now().sec() - app->Player().createdAt.seconds > kNationSuggestionAfter)
    Vorn::GetEventManager().Post(u"BtNation Click", u"", false);
  keepAliveTimer_ = 0;
  SetInterval(kTickSeconds);

  int32_t ab[2] = {0, 0};
  ReadOne(ab, block);
  // ReadOne has moved past the two integers, so this reads what is left of the payload.
  const std::u16string text = block.length() >= 2 ? WidePayload(block) : std::u16string();
  // The overlay's user record: the player's name and the text in buffers of 11 and 20 units.
  char16_t name[11] = {};
  char16_t info[20] = {};
  if (Vorn::GUILabel* label = Label(labMyName_)) Vorn::CopyWideText(name, 11, label->GetText().c_str(), 10);
  Vorn::CopyWideText(info, 20, text.c_str(), 19);
  // The layout is fixed by the overlay that reads it, so the order and types of the fields must
  // stay. The pointers lead to local buffers and hold only until this method returns.
  struct {
    int32_t size;
    const char16_t* name;
    int32_t zero1;
    const char16_t* text;
    int32_t zero2;
    int32_t a;
    int32_t b;
  } user{0, name, 0, info, 0, ab[0], ab[1]};
  user.size = static_cast<int32_t>(sizeof user);
  if (app && app->Overlay()) app->Overlay()->SetUserInfo(&user);
  if (app) app->Engine().LoginHelperPanel(app->ServerIndex(), app->AccountName(), Vorn::WideToNarrow(name));
}

// Takes over a new state of the player, updates the main screen and shows the open form again with
// fresh values. Records of other players are dropped.
void Game::OnPlayerRecord(ACE_Message_Block& block) {
  PlayerRecord record;
  if (!ReadOne(record, block)) return;
  // The record's times are in server time. They are moved once here, so the rest of the client can
  // compare them with the local clock.
  records::MoveToLocalClock(record, AppClockOffset());
  ClientApp* app = GetApp();
  if (record.playerId != playerId_ || !app) return;
  app->Player() = record;
  ShowResearchPoints();
  if (record.nationId == 0) {
    SetText(labNationName_, u"");
    SetText(labRankName_, u"");
    myNation_.Hide();
  } else if (ownNation_.id != 0) {
    ShowRankTitle();
  }
  // The chat's channel follows the nation until the player picks one.
  if (chat_.IsAutoChannel()) {
    // Both the event and the marked button are set, because the post is queued. Index 0 is the
    // nation's channel and 1 the galaxy's.
    Vorn::GUIOptional* channels = chat_.GetChannelGroup();
    const bool nation = record.nationId > 0;
    Vorn::GetEventManager().Post(nation ? u"Chat_Group LB Down" : u"Chat_Galxy LB Down", u"", false);
    if (channels) channels->SelectIndex(nation ? 0 : 1);
  }

  // Noted before UnloadForms(true), which hides the make, commander and system forms. Asked
  // afterwards, they would all seem closed.
  const bool makeShown = makeForm_.IsVisible();
  const int32_t makeMode = makeForm_.GetMode();
  const bool designShown = design_.IsVisible();
  const int32_t designPage = design_.CurrentPage();
  const bool commanderShown = commander_.IsVisible();
  const int32_t commanderPage = commander_.CurrentPage();
  const bool systemShown = system_.IsVisible();
  // UnloadForms(true) leaves the design form open, so it is closed here and shown again on its
  // page below.
  if (designShown) design_.Hide();
  UnloadForms(true);

  // One form at most is opened again, and a click on the research button goes before whatever was
  // open.
  if (researchRequested_) {
    UnloadForms(false);
    researchRequested_ = false;
    ShowResearchList(makeForm_);
  } else if (makeShown && makeMode == CommonMakeForm::kResearch) {
    // Rebuilding the list loses its place, so the position is kept and set again.
    const int32_t scroll = makeForm_.GetListScrollPos();
    ShowResearchList(makeForm_);
    makeForm_.ScrollList(scroll);
  } else if (makeShown) {
    makeForm_.Show();
  } else if (designShown || design_.IsPending()) {
    design_.Show(designPage);
  } else if (commanderShown) {
    commander_.Show(commanderPage);
  } else if (systemShown) {
    system_.Show();
  }
}

void Game::ShowRankTitle() {
  ClientApp* app = GetApp();
  if (!app) return;
  // A rank outside the nation's titles shows none.
  const int8_t rank = app->Player().nationRank;
  // The rank is an index from the server's record, so both ends are tested before the titles are
  // read.
  const bool known = rank >= 0 && rank < static_cast<int8_t>(std::size(ownNation_.rankTitles));
  SetText(labRankName_, known ? FieldText(ownNation_.rankTitles[rank]) : u"");
}

void Game::OnCommander(ACE_Message_Block& block) {
  CommanderRecord record;
  if (!ReadOne(record, block)) return;
  records::MoveToLocalClock(record, AppClockOffset());
  // Every commander goes into the store. Only the player's own one also changes the name and level
  // on the main screen.
  commanders_.Store(record.id, record);
  ClientApp* app = GetApp();
  if (app && record.id == app->Player().commanderId) {
    SetText(labMyName_, FieldText(record.name));
    SetText(labLevel_,
            Vorn::GetLanguageTable().GetText(u"GAME_LAB_LEVEL") + u" " + Vorn::IntToWString(record.level));
    if (labMyName_) {
      // The pieces to the right follow the width of the name. A name at x 100 and 60 wide puts the
      // level at 163, the date at 211, the icon at 333 and the points at 350.
      const int32_t x = labMyName_->GetX() + Width(labMyName_) + 3;
      Place(labLevel_, x, {});
      Place(labDate_, x + 48, {});
      Place(mainWindow_ ? mainWindow_->FindChild(u"ResIcon") : nullptr, x + 170, {});
      Place(labReserch_, x + 187, {});
    }
    if (system_.IsVisible()) system_.Show();
  }
  if (commander_.IsVisible()) commander_.Show(commander_.CurrentPage());
}

void Game::OnRound(ACE_Message_Block& block) {
  static bool tipShown = false;  // once per run of the program
  RoundRecord round;
  if (!ReadOne(round, block)) return;
  round_ = round;
  // The tips follow the record in the same payload, so they are read after ReadOne has moved past
  // it.
  roundTips_ = records::ReadRoundTips(block);
  // Has to come before UpdateGameDate, which subtracts the start from the local time.
  records::ShiftTime(round_.start, AppClockOffset());
  UpdateGameDate();
  const int64_t elapsed = Now().sec() - round_.start.seconds;
  if (!tipShown && elapsed > kRoundTipAfter) {
    tipShown = true;
    // Tells the player how much of the round is left until the end notice.
    AddChatLine(Vorn::GetLanguageTable().GetText(u"GAME_ROUND_TIP") +
                Vorn::FormatDuration(kRoundEndNotice - elapsed));
  }
}

// Answers the request behind the nation button: fills the map's legend and opens the player's
// nation screen, or the list for joining one if the player has none.
void Game::OnNations(ACE_Message_Block& block) {
  UnloadForms(false);
  const std::vector<NationRecord> nations = ReadArray<NationRecord>(block);
  ClientApp* app = GetApp();
  const int32_t own = app ? app->Player().nationId : 0;
  for (const NationRecord& n : nations) {
    // Records whose first byte isn't 0 get no entry, and the own nation has its fixed entry 3 from
    // OnOwnNation.
    if (reinterpret_cast<const uint8_t*>(&n)[0] != 0 || n.id == own) continue;
    // Closes the gap the own nation would leave. With own = 4, nation 3 gets entry 8 and nation 5
    // gets entry 9.
    const int32_t entry = n.id < own ? 5 + n.id : 4 + n.id;
    galaxy_.SetLegendEntry(entry, n.id + 1, ExpandLngText(FieldText(n.name), false));
  }
  if (own > 0)
    myNation_.Show(nations);
  else
    joinNation_.Show(nations, 0);
}

void Game::OnOwnNation(ACE_Message_Block& block) {
  NationRecord record;
  if (!ReadOne(record, block)) return;
  ClientApp* app = GetApp();
  if (!app || record.id != app->Player().nationId) return;
  // Ticker texts are removed by their wording, so the old ones must go while ownNation_ still
  // holds them. After the assignment below they couldn't be found.
  ad_.Remove(FieldText(ownNation_.news));
  for (const auto& t : ownNation_.tickerTexts) ad_.Remove(FieldText(t));
  // The record is sent again for other changes too, so the chat line appears only when the
  // announcement differs.
  if (FieldText(record.announcement) != FieldText(ownNation_.announcement))
    AddChatLine(FieldText(record.name) + u": " + FieldText(record.announcement));
  ownNation_ = record;
  SetText(labNationName_, ExpandLngText(FieldText(record.name), false));
  ShowRankTitle();
  galaxy_.SetLegendEntry(3, record.id + 1, Vorn::GetLanguageTable().GetText(u"GALAXY_YOURORG"));
  if (!FieldText(record.news).empty()) ad_.Add(FieldText(record.news), u"", 255, 100, 150);
  for (const auto& t : record.tickerTexts)
    if (!FieldText(t).empty()) ad_.Add(FieldText(t), u"", 0, 255, 0);
  if (makeForm_.IsVisible() && makeForm_.GetMode() == CommonMakeForm::kNationResearch) {
    const int32_t scroll = makeForm_.GetListScrollPos();
    ShowNationResearchList(makeForm_);
    makeForm_.ScrollList(scroll);
  }
}

void Game::OnOwnArmy(ACE_Message_Block& block) {
  ArmyRecord record;
  if (!ReadOne(record, block)) return;
  // Armies of other players are stored too. What follows concerns only the player's own.
  armies_.Store(record.id, record);
  ClientApp* app = GetApp();
  if (!app || record.id != app->Player().armyId) return;
  // As with the nation, the old news is removed before ownArmy_ is overwritten.
  ad_.Remove(FieldText(ownArmy_.news));
  if (FieldText(record.announcement) != FieldText(ownArmy_.announcement))
    AddChatLine(FieldText(record.name) + u": " + FieldText(record.announcement));
  ownArmy_ = record;
  if (!FieldText(record.news).empty()) ad_.Add(FieldText(record.news), u"", 255, 100, 0);
  if (army_.IsVisible()) {
    // Closed and opened again, so the form is rebuilt from the new record.
    army_.Hide();
    army_.Show(record);
  }
}

void Game::OnFriendOnline(ACE_Message_Block& block, bool online) {
  int32_t id = 0;
  if (!ReadOne(id, block)) return;
  for (MemberRecord& f : friends_) {
    // An id that isn't in the friend list runs through the loop without a match, and nothing is
    // shown.
    if (f.playerId != id) continue;
    f.online = online ? 1 : 0;
    if (messenger_.IsVisible()) Vorn::GetEventManager().Post(u"optFriend LB Down", u"", false);
    AddChatLine(FieldText(f.name) + u" " +
                Vorn::GetLanguageTable().GetText(online ? u"FRIEND_NONLINE" : u"FRIEND_NOFLINE"));
    return;
  }
}

void Game::OnMail(ACE_Message_Block& block) {
  MailRecord mail;
  if (!ReadOne(mail, block)) return;
  // Mail from a blocked sender is dropped before it is stored, so it makes no sign and isn't
  // saved.
  if (blacklist_.count(FieldText(mail.senderName))) return;
  mails_.push_back(mail);
  // Saved at once, so the mail isn't lost if the client ends early. It goes before the blinking,
  // because SaveMails may turn that off.
  SaveMails();
  SetMailBlinking(true);
  if (messenger_.IsVisible()) Vorn::GetEventManager().Post(u"optFriendMail LB Down", u"", false);
}

void Game::SetMailBlinking(bool on) {
  Vorn::Sprite* sprite = Vorn::GetSceneManager().FindSprite(u"BtFriendIcon1");
  if (!sprite) return;
  sprite->Show(on);
  // The sprite may be a still picture. Only an animated one has an action to start or stop.
  if (auto* scp = dynamic_cast<Vorn::ScpSprite*>(sprite)) {
    if (on)
      scp->PlayAction(u"Render");
    else
      scp->StopFrames();
  }
}

void Game::OnQuests(ACE_Message_Block& block) {
  const std::vector<QuestRecord> quests = ReadArray<QuestRecord>(block);
  quest_.SetQuests(quests);
  ClientApp* app = GetApp();
  if (auto* button = dynamic_cast<Vorn::GUIPlane*>(btQuest_ ? btQuest_->FindChild(u"BtQuestIcon") : nullptr);
      button && app)
    button->SetImage(app->Engine().SkinFolder() + u"Img\\quest.scp", 1, 1, true);
  Vorn::Sprite* icon = Vorn::GetSceneManager().FindSprite(u"BtQuestIcon1");
  auto blink = [icon](bool on) {
    if (!icon) return;
    icon->Show(on);
    if (auto* scp = dynamic_cast<Vorn::ScpSprite*>(icon); scp && on) scp->PlayAction(u"Render");
  };
  // Turned on first and left on by the early return at the first active quest whose flag isn't
  // set. Only when no such quest is found does the last line turn it off.
  blink(true);
  for (const QuestRecord& q : quests)
    if (q.state > 0 && !FormQuest::ReadFlag(q.id)) return;
  blink(false);
}

// Passes a notice to the overlay in the form it reads. A notice for another account gives -1,
// while a payload that is too short counts as handled.
int Game::OnOverlayNotice(ACE_Message_Block& block) {
  OverlayNoticeRecord record;
  if (!ReadOne(record, block)) return 0;
  ClientApp* app = GetApp();
  // The account field may be full and have no terminator, so the search for its end is limited to
  // the field's size.
  const std::string account(record.account, strnlen(record.account, sizeof record.account));
  if (!app || account != app->AccountName()) return -1;
  // The notice block the overlay reads: its size, then values and pointers to texts.
  static const char k174[] = "174", k10[] = "10", k01[] = "01", k577[] = "577", kEmpty[] = "";
  // The overlay reads this block by position, so fields must not be moved or left out. Several
  // pointers lead into the local record and hold only while Notify runs.
  struct {
    int32_t size;
    const void* record;
    int32_t value1;
    const char* code;
    const char* kind;
    const char* text3;
    const char* text4;
    const char* flag;
    const char* text1;
    int32_t value2;
    const char* account;
    const char* game;
    const char* empty1;
    const char* empty2;
    const char* text5;
  } notice{0,           &record,      record.value1, k174,           k10,  record.text3, record.text4,
           k01,         record.text1, record.value2, record.account, k577, kEmpty,       kEmpty,
           record.text5};
  notice.size = static_cast<int32_t>(sizeof notice);
  if (app->Overlay()) app->Overlay()->Notify(&notice, 0);
  return 0;
}

// ---- Per-account files --------------------------------------------------------------------

std::u16string Game::AccountFile(const char16_t* name) const {
  ClientApp* app = GetApp();
  return AccountFolder(Vorn::AnsiToWide(app ? app->AccountName() : std::string())) + name;
}

void Game::SaveBlacklist() {
  SaveFileSafely(AccountFile(u"blacklist.dat"), EncodeBlacklist(blacklist_));
}

void Game::LoadBlacklist() {
  // Without a file, as at an account's first login, the list stays as it is.
  if (auto bytes = ReadAccountFile(AccountFile(u"blacklist.dat"))) DecodeBlacklist(*bytes, blacklist_);
}

// Writes the whole list each time, so call it after a change such as reading or deleting a mail.
// It also stops the blinking when nothing unread is left, which includes an empty list.
void Game::SaveMails() {
  SaveFileSafely(AccountFile(u"mails.dat"), EncodeMails(mails_));
  bool allRead = true;
  for (const MailRecord& m : mails_) allRead = allRead && m.read != 0;
  if (allRead) SetMailBlinking(false);
}

void Game::LoadMails() {
  // Emptied before the file is looked for, so a missing file gives an empty list and not the old
  // one.
  mails_.clear();
  auto bytes = ReadAccountFile(AccountFile(u"mails.dat"));
  if (!bytes) return;
  DecodeMails(*bytes, mails_);
  for (const MailRecord& m : mails_) {
    // One unread mail is enough for the sign, so the search ends at the first.
    if (m.read == 0) {
      SetMailBlinking(true);
      break;
    }
  }
}
