// The title screen: the animated title picture, the "Start Game" panel that opens the
// overlay's login dialog, the character-creation panel, and the credits. It owns the
// login conversation's receiver from its construction and deletes itself when the game
// session starts or the program exits.
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"

namespace Vorn {
class GUIEditBox;
class SceneNode;
}  // namespace Vorn

class frmLogin : public Vorn::EventBase, public Vorn::Pulse {
 public:
  frmLogin();
  ~frmLogin() override;

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;
  void OnTick(float elapsedSeconds) override;

  // The login dialog succeeded: the wait panel replaces the start panel.
  void LoginStarted();
  // Checks a new character's name and sends it (command 15); a refused name is shown.
  // True when the name was sent.
  bool CreateCharacter(const std::u16string& name);

  bool CreditsShown() const { return creditsShown_; }

 private:
  void ShowCredits();
  void CloseCredits();
  void CreditsTick(float t);
  void FadeTick(float t);
  void PlaceCredits(float y);
  void ShowRefusal(const std::u16string& key);

  uint8_t fade_ = 100;
  Vorn::SceneNode* startNode_ = nullptr;
  Vorn::SceneNode* waitNode_ = nullptr;
  Vorn::SceneNode* createNode_ = nullptr;
  Vorn::GUIEditBox* nameBox_ = nullptr;
  bool creditsShown_ = false;
  bool creditsEnded_ = false;
  float creditsPause_ = 0;
};
