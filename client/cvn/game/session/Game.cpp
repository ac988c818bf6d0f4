// The game session object.
#include "client/cvn/game/session/Game.h"

#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/shell/ClientApp.h"

namespace {

Game*& Slot() {
  static Game* game = nullptr;
  return game;
}

constexpr int32_t kLoadingPriority = 99999999;

}  // namespace

Game* GetGame() {
  return Slot();
}

Game::Game() {
  ClientApp* app = GetApp();
  if (app && app->Overlay()) app->Overlay()->SetActive(false);

  // The loading picture shows at once, while the rest is built.
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  loadingWindow_ = scene.GetRoot().CreateChild(u"LoadingWindow");
  SeedRandom();
  const std::u16string file = u"\\Pic\\splash\\" + IntToWString(RandomInt(1, 3)) + u".spt";
  if (loadingWindow_) {
    if (Vorn::Sprite* picture = scene.CreateSSprite(u"LoadingSP", file)) {
      loadingWindow_->AttachSprite(picture);
      picture->StretchToScreen(false);
    }
    loadingWindow_->SetPriority(kLoadingPriority);
    loadingWindow_->SetTextureFilter(2, 2, 1);
    loadingWindow_->AddLayerKey(254);
  }
  scene.RenderFrame();

  if (app) {
    InitFixedRecord(app->Player());
    app->SetInGame(true);
  }
  SetDefaultHandler();
}

Game::~Game() {
  ClientApp* app = GetApp();
  if (app && app->Overlay()) app->Overlay()->NotifyUserLeft();
  if (app) app->SetInGame(false);
  if (Slot() == this) Slot() = nullptr;
  RemoveLoadingWindow();
  if (app) InitFixedRecord(app->Player());
}

void Game::SetCurrent(int32_t playerId) {
  Slot() = this;
  playerId_ = playerId;
}

void Game::RemoveLoadingWindow() {
  if (!loadingWindow_) return;
  Vorn::SceneManager& scene = Vorn::GetSceneManager();
  scene.GetRoot().RemoveChildByName(u"LoadingWindow");  // the node takes its sprite "LoadingSP" along
  loadingWindow_ = nullptr;
}

int Game::OnCommand(uint16_t, ACE_Message_Block*) {
  return -1;
}

int32_t Game::OnEvent(const std::u16string&, const std::u16string&) {
  return 0;
}

void Game::OnTick(float) {}
