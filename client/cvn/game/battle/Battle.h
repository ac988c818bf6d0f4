// The battle view: so far its drawing, its shown state, the time scale of replays and the
// end of a battle. Battles and replays are drawn with the battle view's own work.
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/game/maps/SolarGraph.h"
#include "client/cvn/game/session/ScreenState.h"
#include "include/common/WorldRecords.h"

class Battle : public Vorn::EventBase, public ScreenState {
 public:
  // Ends the battle view; a live battle's end (chat line, music) comes with battles.
  void Leave(bool live);
  // Plays a replay file; not there yet: logs the refusal and returns false.
  bool PlayReplay(const std::u16string& path);
  void Show() { SetShown(battleId_ != 0); }
  void Hide() { SetShown(false); }
  // Replay controls: 20 seconds ahead at speed 1, one step faster, pause or resume.
  void SkipAhead();
  void SpeedUp();
  void TogglePause() { paused_ = !paused_; }
  bool IsPaused() const { return paused_; }
  SolarGraph& Graph() { return graph_; }
  // The star system of the battle shown; its index is 0 while none is.
  const StarSystemRecord& CurrentSystem() const { return system_; }

  int32_t OnEvent(const std::u16string&, const std::u16string&) override { return 0; }

 private:
  SolarGraph graph_;
  StarSystemRecord system_{};
  int32_t battleId_ = 0;
  bool paused_ = false;
};
