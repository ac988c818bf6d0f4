// The title screen.
#include "client/cvn/game/shell/frmLogin.h"

#include <cstring>

#include "client/cvn/engine/gui/GUIEditBox.h"
#include "client/cvn/engine/gui/GUI_CommonDialog.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/ACSprite.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/sound/Sound.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/session/GameHelpers.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/LoginServer.h"
#include "client/cvn/net/PacketCipher.h"
#include "include/common/CommandCodes.h"
#include "platform/core/Process.h"
#include "platform/window/WindowSystem.h"
#include "server/engine/MessageBlock.h"

namespace {

constexpr float kTitleTick = 0.05f;
// The credits tick more often than the title because they scroll: at the fast speed of 420 a
// second, 0.01 s moves them 4.2 pixels on a 600-line display.
constexpr float kCreditsTick = 0.01f;
// Counted in UTF-16 units. The edit box and CreateCharacter share this limit, and the fixed-size
// name field of the packet relies on it.
constexpr uint32_t kNameMaxLength = 10;

Vorn::SceneManager& Scene() {
  return Vorn::GetSceneManager();
}

// Returns null when there is no application object, which lets the destructor skip the panel
// clean-up.
Vorn::SceneNode* InterfaceRoot() {
  ClientApp* app = GetApp();
  return app ? app->InterfaceRoot() : nullptr;
}

// The vertical scale of the credits: the display height against the 600 lines they were
// laid out for.
float CreditsScale() {
  // A height of 600 gives 1.0 and 768 gives 1.28; scroll positions and speeds are multiplied by
  // it.
  return static_cast<float>(GetDisplayState().height) / 600.0f;
}

}  // namespace

frmLogin::frmLogin() {
  ClientApp& app = *GetApp();
  Vorn::SceneManager& scene = Scene();
  if (Vorn::ACSprite* title = scene.CreateACSprite(u"mainscreen", u"\\Pic\\title\\title.xac")) {
    title->StretchToScreen(false);
    if (Vorn::SceneNode* game = app.GameRoot()) game->AttachSprite(title);
    // Matches the starting value of fade_, from which FadeTick counts down to 0.
    title->SetTransparency(100);
    title->SetTextureFilter(2, 2, 1);
  }
  GetPacketCipher().AddKeyCell();

  Vorn::SceneNode* ui = app.InterfaceRoot();
  const std::u16string& skin = app.Engine().SkinFolder();
  Vorn::LoadLayoutFile(ui, skin + u"Loginsd.xml");
  if (OverlaySdk* overlay = app.Overlay()) overlay->SetActive(true);
  Vorn::LoadLayoutFile(ui, skin + u"Char.xml");

  // The pointer is not kept here; CreateCharacter reaches the receiver through
  // LoginServer::Current() and copes with null.
  new LoginServer;

  // The lookups need both layouts loaded above. A panel that is not found stays null, and each
  // later use tests for it.
  if (ui) {
    waitNode_ = ui->FindChild(u"LoginWait");
    createNode_ = ui->FindChild(u"CharsCreate");
    startNode_ = ui->FindChild(u"Start Game");
  }
  if (createNode_) {
    nameBox_ = dynamic_cast<Vorn::GUIEditBox*>(createNode_->FindChild(u"zeCharName"));
    if (nameBox_) nameBox_->SetMaxChars(kNameMaxLength);
  }
  if (waitNode_) waitNode_->SetVisible(false);
  if (createNode_) createNode_->SetVisible(false);
  creditsShown_ = false;

  // Starts the fade: creditsShown_ is false, so OnTick goes to FadeTick.
  SetInterval(kTitleTick);
  GetPacketCipher().AddKeyCell();

  Vorn::EventManager& events = Vorn::GetEventManager();
  for (const char16_t* name :
       {u"Login Click", u"Register Click", u"RB Down", u"LB Down", u"RB Up", u"Mouse Move", u"Exit Click",
        u"CharsCreate Exit Click", u"Start Game UnLoad", u"zename UnLoad", u"zepass UnLoad", u"Program Exit",
        u"Create Click", u"Creators Click", u"ResetDevice", u"InputNamePassAgain"})
    events.Register(name, this);

  if (Vorn::AudioBase* sound = Vorn::GetSound()) sound->PlayMusic(u"\\BGM\\op.ogg", true);
  PreloadGameData();
  // Fills the lists that CreateCharacter checks. With a language table that is not Simplified
  // Chinese they stay empty and refuse no name.
  app.Words().Load();
}

frmLogin::~frmLogin() {
  if (Vorn::SceneNode* ui = InterfaceRoot()) {
    for (const char16_t* name : {u"Start Game", u"LoginWait", u"CharsCreate", u"CopyPlane"})
      ui->RemoveChildByName(name);
  }
  if (Scene().HasSprite(u"mainscreen")) Scene().RemoveSprite(u"mainscreen");
  // "Login Click" turns these events off, so they are turned on again here for whatever follows
  // the title screen.
  if (Vorn::CKeyboard* keyboard = Vorn::GetKeyboard()) keyboard->imeEventsEnabled = true;
}

// Cuts the title animation short. The interval must go to 0 as well: a further FadeTick with fade_
// still above 0 would overwrite the transparency set here.
void frmLogin::LoginStarted() {
  if (waitNode_) waitNode_->SetVisible(true);
  if (startNode_) startNode_->SetVisible(false);
  if (Vorn::ACSprite* title = Scene().FindACSprite(u"mainscreen")) {
    title->PlayAnimation(u"Flash", 0);
    title->SetTransparency(0);
  }
  SetInterval(0);
}

int32_t frmLogin::OnEvent(const std::u16string& name, const std::u16string&) {
  ClientApp* app = GetApp();
  if (name == u"Login Click") {
    if (Vorn::CKeyboard* keyboard = Vorn::GetKeyboard()) keyboard->imeEventsEnabled = false;
    // The callback receives this object as its context pointer, so the object has to be alive when
    // the dialog reports its result.
    if (OverlaySdk* overlay = app->Overlay()) overlay->OpenLoginDialog(LoginResultCallback, this, 0);
  } else if (name == u"InputNamePassAgain") {
    // Undoes the panel change of LoginStarted, so the player is back at the start panel and can
    // log in again.
    if (waitNode_) waitNode_->SetVisible(false);
    if (createNode_) createNode_->SetVisible(false);
    if (startNode_) startNode_->SetVisible(true);
    if (OverlaySdk* overlay = app->Overlay()) overlay->NotifyUserLeft();
  } else if (name == u"Start Game UnLoad" || name == u"zename UnLoad" || name == u"zepass UnLoad" ||
             name == u"Program Exit") {
    // The object is gone after this line, so the branch returns without reading a member.
    delete this;
    return Vorn::kEventRestart;
  } else if (name == u"Exit Click" || name == u"CharsCreate Exit Click") {
    // Ends the process at once: nothing of the normal shut-down runs.
    delete this;
    // Runs after the delete, so only free functions may be called from here on.
    plat::windows().postQuit(0);
    plat::exitProcess(0);
  } else if (name == u"ResetDevice") {
    if (Vorn::Sprite* credits = Scene().FindSprite(u"CreatorsSC")) {
      const float scale = CreditsScale();
      // Scales are percentages of an 800 by 600 layout: 1024 by 768 gives 128 for both. The scale
      // is set before PlaceCredits, which needs the new width to centre the text.
      credits->SetScale(GetDisplayState().width / 800.0f * 100.0f, scale * 100.0f);
      PlaceCredits(credits->GetY());
    }
    if (OverlaySdk* overlay = app->Overlay())
      overlay->CenterLoginDialog(GetDisplayState().width, GetDisplayState().height);
  } else if (name == u"Create Click") {
    // The box is emptied only when the name was sent; a refused name stays there to be corrected.
    if (nameBox_ && CreateCharacter(nameBox_->GetText())) nameBox_->SetText(u"");
  } else if (name == u"Creators Click") {
    ShowCredits();
  } else if (name == u"LB Down") {
    // Tests the sprites themselves, so a left click anywhere closes the credits and does nothing
    // when neither sprite exists.
    if (Scene().HasSprite(u"CreatorsAC") || Scene().HasSprite(u"CreatorsSC")) CloseCredits();
  } else if (name == u"RB Up") {
    Scene().SetMouseCursor(u"std");
  }
  return Vorn::kEventContinue;
}

// ---- character creation ----------------------------------------------------------------

void frmLogin::ShowRefusal(const std::u16string& key) {
  ClientApp& app = *GetApp();
  Vorn::GUI_CommonDialog::ShowMessageBox(app.InterfaceRoot(), app.Engine().SkinFolder() + u"Common.xml",
                                         Vorn::GetLanguageTable().GetText(key), u"");
}

// Checks run from form to content, and the first failure shows its message and returns before
// anything is sent or written. Lengths 2 and 10 are both accepted; a character outside the basic
// plane counts as two units.
bool frmLogin::CreateCharacter(const std::u16string& name) {
  const bool valid = name.size() >= 2 && name.size() <= kNameMaxLength &&
                     name.find(u' ') == std::u16string::npos && Vorn::IsValidName(name);
  if (!valid) {
    ShowRefusal(u"NWCHR_INPUTERR");
    return false;
  }
  ClientApp& app = *GetApp();
  // This is a substring search, so a name is refused even when a listed word is only part of it.
  if (app.Words().Contains(name, 0)) {
    ShowRefusal(u"NWCHR_INPUTILG");
    return false;
  }
  // 26 bytes: the name in UTF-16, zero-padded, the last four bytes zero.
  char16_t field[13] = {};
  // The length check above keeps this copy in bounds: ten units take 20 of the 26 bytes, and the
  // rest stay zero from the initialiser.
  std::memcpy(field, name.data(), name.size() * sizeof(char16_t));
  ACE_Message_Block* block = Vorn::MakeMessageBlock(cmd::kCreateCharacter, sizeof field);
  Vorn::WriteBytes(*block, field, sizeof field);
  app.Network().Send(block);
  if (LoginServer* receiver = LoginServer::Current()) receiver->AwaitAnswer();

  // The account's cache starts with every quest unread.
  const std::u16string folder =
      Vorn::GetProgramDir() + u"\\cache\\" + Vorn::NarrowToWide(app.AccountName()) + u"\\";
  // The folder must exist before the ini file is written into it. This happens as soon as the name
  // is sent, without waiting for the server's answer, and sets entries 1 to 99 back to 0.
  Vorn::CreateFolderPath(folder);
  for (int quest = 1; quest <= 99; ++quest)
    Vorn::WriteIniString(u"quest", Vorn::IntToWString(quest), u"0", folder + u"cache.ini");
  return true;
}

// ---- title animation and credits -------------------------------------------------------

void frmLogin::OnTick(float t) {
  if (creditsShown_)
    CreditsTick(t);
  else
    FadeTick(t);
}

// Works in three stages: fade_ runs down to 0, then the "Logo" animation is started once, and when
// it reaches frame 72 "Flash" takes over and the interval goes to 0. With 0.05 s per tick the step
// is 10, so the fade takes ten ticks.
void frmLogin::FadeTick(float t) {
  Vorn::ACSprite* title = Scene().FindACSprite(u"mainscreen");
  float step = t * 200.0f;
  // Keeps the result from going below zero, which the unsigned fade_ cannot hold: with 5 left and
  // a step of 10, the step becomes 5.
  if (step > fade_) step = fade_;
  // The cast drops the fraction, so 100 less 3.5 becomes 96, and even a step below 1 lowers the
  // value.
  fade_ = static_cast<uint8_t>(fade_ - step);
  if (!title) return;
  if (fade_ > 0) {
    title->SetTransparency(fade_);
    return;
  }
  // The transparency doubles as a once-only mark: it is 0 after this block, so later ticks do not
  // restart "Logo".
  if (title->GetTransparency() != 0) {
    title->SetTransparency(0);
    title->SetFrame(2);
    title->PlayAnimation(u"Logo", 0);
  }
  if (title->GetCurrentFrame() >= 72) {
    title->PlayAnimation(u"Flash", 0);
    SetInterval(0);
  }
}

void frmLogin::ShowCredits() {
  Vorn::SceneManager& scene = Scene();
  if (Vorn::ACSprite* title = scene.FindACSprite(u"mainscreen")) {
    title->PlayAnimation(u"Flash", 0);
    title->SetTransparency(0);
  }
  ClientApp& app = *GetApp();
  // Hides the title picture, which hangs under the game root; the credits are attached to the
  // scene root instead and stay visible.
  if (app.GameRoot()) app.GameRoot()->SetVisible(false);
  if (!scene.HasSprite(u"CreatorsAC")) {
    if (Vorn::ACSprite* back = scene.CreateACSprite(u"CreatorsAC", u"\\Pic\\title\\creator.xac")) {
      back->SetTextureFilter(2, 2, 1);
      back->StretchToScreen(false);
      back->PlayAnimation(u"show", 1);
      scene.GetRoot().AttachSprite(back);
    }
  }
  if (!scene.HasSprite(u"CreatorsSC")) {
    if (Vorn::Sprite* text = scene.CreateSSprite(u"CreatorsSC", u"\\Pic\\title\\creator.spt")) {
      text->SetTextureFilter(2, 2, 1);
      text->SetScale(GetDisplayState().width / 800.0f * 100.0f, CreditsScale() * 100.0f);
      scene.GetRoot().AttachSprite(text);
      // The text starts with its top at the lower edge of the display and scrolls up from there.
      PlaceCredits(static_cast<float>(GetDisplayState().height));
    }
  }
  // Clears what an earlier showing left behind; a creditsEnded_ still true would make CreditsTick
  // close the credits as soon as "show" had played.
  creditsPause_ = 0;
  creditsEnded_ = false;
  creditsShown_ = true;
  SetInterval(kCreditsTick);
}

// Only y is chosen by the caller; x is worked out anew each time. A scaled width of 800 on a
// display 1024 wide gives x = 112.
void frmLogin::PlaceCredits(float y) {
  if (Vorn::Sprite* text = Scene().FindSprite(u"CreatorsSC")) {
    const float width = text->GetWidth() * text->GetScaleX();
    text->SetPosition((GetDisplayState().width - width) / 2.0f, y);
  }
}

// Reached by a left click at any moment or by CreditsTick at the end, so each sprite is checked
// before it is removed.
void frmLogin::CloseCredits() {
  Vorn::SceneManager& scene = Scene();
  if (scene.HasSprite(u"CreatorsAC")) scene.RemoveSprite(u"CreatorsAC");
  if (scene.HasSprite(u"CreatorsSC")) scene.RemoveSprite(u"CreatorsSC");
  creditsShown_ = false;
  if (ClientApp* app = GetApp(); app && app->GameRoot()) app->GameRoot()->SetVisible(true);
  SetInterval(0);
}

void frmLogin::CreditsTick(float t) {
  Vorn::SceneManager& scene = Scene();
  Vorn::Sprite* back = scene.FindSprite(u"CreatorsAC");
  // Holds everything while the background plays, which covers both "show" before the scroll and
  // "hide" after it.
  if (back && back->IsPlaying()) return;
  // Reached once "hide" has finished, or on the next tick if there is no background sprite.
  if (creditsEnded_) {
    CloseCredits();
    return;
  }
  Vorn::Sprite* text = scene.FindSprite(u"CreatorsSC");
  if (!text) return;
  const float scale = CreditsScale();
  // At 600 lines the text rises from 600 to 385 at 80 a second, about 2.7 s, rests until
  // creditsPause_ reaches 1 second, then leaves at 420 a second. At 768 lines the resting place is
  // 492.8.
  const float rest = 385.0f * scale;
  float y = text->GetY();
  if (y > rest)
    y -= t * 80.0f * scale;
  else if (y < rest && creditsPause_ < 1.0f)
    creditsPause_ += t;
  else
    y -= t * 420.0f * scale;
  PlaceCredits(y);
  // The text counts as gone at -2400 for 600 lines. The credits are not closed here, so that
  // "hide" can play first.
  if (y < -2400.0f * scale) {
    creditsEnded_ = true;
    if (Vorn::ACSprite* ac = scene.FindACSprite(u"CreatorsAC")) ac->PlayAnimation(u"hide", 1);
  }
}
