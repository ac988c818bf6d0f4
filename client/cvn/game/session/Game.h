// The game session: created by the login conversation when the server ends the login,
// destroyed when the connection closes or the player leaves. Other code reaches the
// current session through GetGame. So far it shows the loading picture, holds the player
// id, marks the application as in game and receives the connection's notices.
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/net/OOLogic.h"

namespace Vorn {
class SceneNode;
}

class Game : public Vorn::CmdDispatch, public Vorn::EventBase, public Vorn::Pulse {
 public:
  Game();
  ~Game() override;

  // Stores this session as the current one with the player's own id.
  void SetCurrent(int32_t playerId);
  int32_t PlayerId() const { return playerId_; }

  int OnConnected() override { return 0; }
  int OnCommand(uint16_t code, ACE_Message_Block* block) override;
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;
  void OnTick(float elapsedSeconds) override;

 private:
  void RemoveLoadingWindow();

  Vorn::SceneNode* loadingWindow_ = nullptr;
  int32_t playerId_ = 0;
};

// The current session, or null.
Game* GetGame();
