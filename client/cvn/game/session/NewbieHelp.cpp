// The new-player guide.
#include "client/cvn/game/session/NewbieHelp.h"

#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIPlane.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/ACSprite.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/maps/Solar.h"
#include "client/cvn/game/session/Game.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "platform/text/Numbers.h"

namespace {

// Leads a new player from hint to hint by reacting to named events. Enable puts up the first hint
// and registers for the fixed event list; OnEvent then does the rest, taking down the hint of a
// finished step and putting up the next. Apart from recording which system was entered, it acts
// only while that system is the home system. Hints are scene nodes found again by name, while the
// quest hint and the help window are also kept as pointers, which must be cleared whenever their
// nodes go.
constexpr int32_t kLabelPriority = 99999999;
constexpr int32_t kLabelWidth = 300;
constexpr int32_t kGridStep = 45;
// The first quest a new player reads.
constexpr char16_t kFirstQuest[] = u"LNG(QN_M0001)";

// Two further names are registered later, when their step begins: the planet's click in
// ShowPlanetHint and "BuildHelp3 Click" once the help window is up.
constexpr const char16_t* kEvents[] = {u"SolarEnter",      u"SolarCtrlClear",   u"ResetDevice",
                                       u"Map_Solar Click", u"Map_Galaxy Click", u"Building Click",
                                       u"BtQuest Click",   u"frmQuest UnLoad"};

// Passes null through, so lookups can be nested: if "CVN" is missing, the whole chain yields null.
Vorn::SceneNode* Child(Vorn::SceneNode* parent, const char16_t* name) {
  return parent ? parent->FindChild(name) : nullptr;
}

// The GUI root as the scene holds it: "UI" under "CVN".
Vorn::SceneNode* InterfaceRoot() {
  return Child(Child(&Vorn::GetSceneManager().GetRoot(), u"CVN"), u"UI");
}

Vorn::SceneNode* MainWindowChild(const char16_t* name) {
  return Child(Child(InterfaceRoot(), u"MainWindow"), name);
}

// The star-system drawing's object layer, where the planets stand.
Vorn::SceneNode* SolarObjects() {
  Game* game = GetGame();
  return game ? game->SolarMap().Objects() : nullptr;
}

std::u16string Text(const char16_t* key) {
  return Vorn::GetLanguageTable().GetText(key);
}

}  // namespace

NewbieHelp::~NewbieHelp() = default;

// An arrow still standing from an earlier start is kept, since ShowHint refuses a taken name. The
// entered system is not reset either.
Vorn::EventBase* NewbieHelp::Enable() {
  questHint_ = nullptr;
  buildHelpBack_ = nullptr;
  buildHelpDone_ = false;
  ShowHint(MainWindowChild(u"Galaxy Map"), u"Galaxy Help", Text(u"GALAXY_CLICKHE"), 116, 92, false, 0);
  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name : kEvents) events.Register(name, this);
  return this;
}

// The systems are held by reference, so a changed list moves the home system without the guide
// being told. The empty check must come first, because back() on an empty vector is undefined.
bool NewbieHelp::AtHome() const {
  return !systems_.empty() && enteredSystem_ == systems_.back().index;
}

// The index is the planet's position in the list, the same number its click event carries: the
// second planet answers to "Planet_1 Click". A missing game or app also gives -1.
int32_t NewbieHelp::FirstOwnPlanet() const {
  Game* game = GetGame();
  ClientApp* app = GetApp();
  if (!game || !app) return -1;
  const std::vector<PlanetRecord>& planets = game->SolarMap().GetPlanetList();
  for (size_t i = 0; i < planets.size(); ++i)
    if (planets[i].ownerId == app->Player().playerId) return int32_t(i);
  return -1;
}

// Looks at the first building slot only. Without an own planet it is false, so the building help
// is still offered then.
bool NewbieHelp::FirstOwnPlanetHasBuilding() const {
  const int32_t i = FirstOwnPlanet();
  return i >= 0 && GetGame()->SolarMap().GetPlanetList()[size_t(i)].buildings[0] != 0;
}

int32_t NewbieHelp::OnEvent(const std::u16string& name, const std::u16string& argument) {
  if (name == u"SolarEnter") {
    // Recorded before the home check, which compares against this value.
    enteredSystem_ = plat::wtoi(argument);
    if (!AtHome()) return 0;
    HideBuildHint();
    Game* game = GetGame();
    // With the first quest open and unread the quest button comes first; otherwise the guide goes
    // straight to the planet.
    if (game && game->Quest().HasOpenQuestFor(kFirstQuest) && !game->Quest().IsQuestRead(kFirstQuest)) {
      HidePlanetHint();
      ShowQuestHint();
    } else {
      HideQuestHint();
      ShowPlanetHint();
    }
    return 0;
  }
  if (!AtHome()) return 0;
  // The pattern saves remembering which index ShowPlanetHint registered.
  if (Vorn::WildcardMatch(name, u"Planet_* Click")) {
    HidePlanetHint();
    if (FirstOwnPlanetHasBuilding()) return 0;
    ShowBuildHint();
    clearCount_ = 0;
  } else if (name == u"BtQuest Click") {
    HideQuestHint();
  } else if (name == u"frmQuest UnLoad") {
    ShowPlanetHint();
  } else if (name == u"SolarCtrlClear") {
    // Counted from the planet's click, which resets the counter: the first two clears leave the
    // hint, the third removes it.
    if (++clearCount_ > 2) HideBuildHint();
  } else if (name == u"Map_Solar Click" || name == u"Map_Galaxy Click") {
    const bool shown = name == u"Map_Solar Click";
    // The help window takes precedence over the quest hint when both exist.
    if (buildHelpBack_)
      buildHelpBack_->SetVisible(shown);
    else if (questHint_)
      questHint_->SetVisible(shown);
  } else if (name == u"Building Click") {
    // This is the click posted again after the confirmation. Using up the flag lets it through to
    // the later listeners once; the next click is checked anew.
    if (buildHelpDone_) {
      buildHelpDone_ = false;
      return 0;
    }
    if (FirstOwnPlanetHasBuilding()) return 0;
    if (Game* game = GetGame()) game->UnloadForms(false);
    HideBuildHint();
    ShowBuildHelp();
    Vorn::GetEventManager().Register(u"BuildHelp3 Click", this);
    return 1;
  } else if (name == u"BuildHelp3 Click") {
    CloseBuildHelp();
    // Set before the event is posted, or the repeated click would open the help window again.
    buildHelpDone_ = true;
    Vorn::GetEventManager().Post(u"Building Click", u"", false);
  } else if (name == u"ResetDevice") {
    const DisplayState& display = GetDisplayState();
    if (questHint_) {
      // Moves by the change in screen size, keeping the distance to the right and bottom edges:
      // from 1024 to 1280 wide, the hint goes 256 to the right. The new size then becomes the base
      // for the next change.
      questHint_->SetPositionInt(questHint_->GetScreenX() + display.width - lastScreenWidth_,
                                 questHint_->GetScreenY() + display.height - lastScreenHeight_, 5);
      lastScreenWidth_ = display.width;
      lastScreenHeight_ = display.height;
    }
    if (buildHelpBack_ && buildHelp_) {
      // Centres the window in the area left after these margins: at 1024 wide, w is 800, so a
      // window 300 wide starts at 400 - 150 = 250.
      const int32_t w = display.width - 224, h = display.height - 51;
      buildHelp_->SetPositionInt(w / 2 - int32_t(buildHelp_->GetWidth()) / 2,
                                 h / 2 - int32_t(buildHelp_->GetHeight()) / 2, 0);
      if (auto* plane = dynamic_cast<Vorn::GUIPlane*>(buildHelpBack_)) plane->SetImageSize(0, w, h);
    }
  }
  return 0;
}

// The screen size stored here is the base from which "ResetDevice" works out its shift. Without a
// quest button the offsets alone give the position.
void NewbieHelp::ShowQuestHint() {
  if (questHint_) return;
  const DisplayState& display = GetDisplayState();
  lastScreenWidth_ = display.width;
  lastScreenHeight_ = display.height;
  Game* game = GetGame();
  Vorn::SceneNode* button = game ? game->GetQuestButton() : nullptr;
  Vorn::SceneNode* ui = InterfaceRoot();
  if (!ui) return;
  const int32_t x = button ? button->GetScreenX() - 30 : -30;
  const int32_t y = button ? button->GetScreenY() + 10 : 10;
  questHint_ = ShowHint(ui, u"Quest Help", Text(u"GALAXY_CLICKH1"), x, y, true, 5);
}

// Clearing the pointer keeps later map clicks and size changes from using the removed node.
void NewbieHelp::HideQuestHint() {
  questHint_ = nullptr;
  RemoveHint(InterfaceRoot(), u"Quest Help");
}

Vorn::SceneNode* NewbieHelp::ShowPlanetCellHint(const std::u16string& name, const char16_t* key, int32_t dy) {
  Vorn::SceneNode* objects = SolarObjects();
  const int32_t i = FirstOwnPlanet();
  if (!objects || i < 0) return nullptr;
  const PlanetRecord planet = GetGame()->SolarMap().GetPlanetList()[size_t(i)];
  // A planet at cell (2, 3) puts the hint at x = 45 * 2 + 40 = 130; with dy = 8, y is 143, and
  // with dy = -37 it is 98.
  return ShowHint(objects, name, Text(key), kGridStep * planet.gridX + 40, kGridStep * planet.gridY + dy,
                  false, 0);
}

void NewbieHelp::ShowPlanetHint() {
  const int32_t i = FirstOwnPlanet();
  // Checked here as well as in ShowPlanetCellHint, so that no click is registered for index -1.
  if (!SolarObjects() || i < 0) return;
  ShowPlanetCellHint(u"Solar Help", u"GALAXY_CLICKH2", 8);
  Vorn::GetEventManager().Register(u"Planet_" + Vorn::IntToWString(i) + u" Click", this);
}

void NewbieHelp::HidePlanetHint() {
  RemoveHint(SolarObjects(), u"Solar Help");
}

void NewbieHelp::ShowBuildHint() {
  ShowPlanetCellHint(u"Build Help", u"GALAXY_CLICKH3", -37);
}

void NewbieHelp::HideBuildHint() {
  RemoveHint(SolarObjects(), u"Build Help");
}

// A null parent or an absent hint is ignored, so the hide methods can be called whether or not
// their hint is up.
void NewbieHelp::RemoveHint(Vorn::SceneNode* parent, const std::u16string& name) {
  Vorn::SceneNode* hint = parent ? parent->FindChild(name) : nullptr;
  if (!hint) return;
  hint->RemoveAllChildren();
  parent->RemoveChildByName(name);
}

void NewbieHelp::ShowBuildHelp() {
  ClientApp* app = GetApp();
  Vorn::SceneNode* ui = app ? app->InterfaceRoot() : nullptr;
  if (!ui) return;
  Vorn::LoadLayoutFile(ui, app->Engine().SkinFolder() + u"BuildHelp.xml");
  buildHelpBack_ = ui->FindChild(u"BuildHelpBack");
  buildHelp_ = buildHelpBack_ ? buildHelpBack_->FindChild(u"BuildHelp") : nullptr;
  // Runs the size handling directly, so the new window is centred at once instead of at the next
  // size change.
  OnEvent(u"ResetDevice", u"");
}

// Both pointers are cleared together, since the inner window is a child of the removed node.
void NewbieHelp::CloseBuildHelp() {
  ClientApp* app = GetApp();
  if (Vorn::SceneNode* ui = app ? app->InterfaceRoot() : nullptr) ui->RemoveChildByName(u"BuildHelpBack");
  buildHelpBack_ = nullptr;
  buildHelp_ = nullptr;
}

// The parts take the hint's name plus a suffix. A missing arrow or strip picture still leaves a
// hint with its text.
Vorn::SceneNode* NewbieHelp::ShowHint(Vorn::SceneNode* parent, const std::u16string& name,
                                      const std::u16string& text, int32_t x, int32_t y, bool flipped,
                                      int32_t anchor) {
  Vorn::SceneNode* hint = parent ? parent->CreateChild(name) : nullptr;
  if (!hint) return nullptr;
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  if (Vorn::ACSprite* arrow = scene.CreateACSprite(
          name + u"Sprite", flipped ? u"\\Map\\Galaxy\\arrowr.xac" : u"\\Map\\Galaxy\\arrow.xac")) {
    hint->AttachSprite(arrow);
    arrow->PlayAnimation(u"arrow", 0);
  }
  hint->SetPositionInt(x, y, anchor);

  auto* label = static_cast<Vorn::GUILabel*>(hint->AddChild(name + u"Lab", new Vorn::GUILabel()));
  Vorn::SceneNode* back = hint->CreateChild(name + u"Back");
  if (label) {
    label->SetAutoSize(true);
    label->SetMultiLine(true);
    label->SetColor(0, 255, 0);
    label->SetWidth(kLabelWidth);
    label->SetText(text);
  }
  ClientApp* app = GetApp();
  auto strip = std::make_unique<Vorn::Sprite>();
  if (app && strip->LoadRect(app->Engine().SkinFolder() + u"Img\\common.bmp", 0, 1, 90, 91, false, false)) {
    strip->SetColor(0, 0, 0);
    strip->SetTransparency(60);
    // Read after the width and text are set, because the label sizes itself to them. A label of
    // 300 by 40 gives scales of 30000 and 4000.
    if (label) strip->SetScale(float(label->GetWidth()) * 100.0f, float(label->GetHeight()) * 100.0f);
    // The scene takes over the strip here; if loading failed, the unique_ptr frees it instead.
    if (Vorn::Sprite* s = scene.AddSprite(name + u"BackSprite", strip.release()); s && back)
      back->AttachSprite(s);
  }
  if (label) label->SetPriority(kLabelPriority);
  // Text and strip get the same position so that they overlap. The cast gives both list entries
  // one type, which the braced list needs.
  for (Vorn::SceneNode* part : {static_cast<Vorn::SceneNode*>(label), back}) {
    if (!part) continue;
    if (flipped)
      part->SetPositionInt(0, 0, 3);
    else
      part->SetPositionInt(50, 0, 0);
  }
  return hint;
}
