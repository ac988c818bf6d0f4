// The battle view: a star-system drawing of its own battle, drawn into the node tree it
// shares with the star-system screen; so far its shown state, the time scale of replays and
// the end of a battle. Battles and replays are drawn with the battle view's own work.
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/game/maps/SolarGraph.h"

class Battle : public SolarGraph {
 public:
  // Ends the battle view; a live battle's end (chat line, music) comes with battles.
  void Leave(bool live);
  // Plays a replay file; not there yet: logs the refusal and returns false.
  bool PlayReplay(const std::u16string& path);
  // Shows the shared map and takes its events while there is a battle to show.
  void Show() override;
  void Hide() override;
  bool IsShown() const { return shown_; }
  // Replay controls: 20 seconds ahead at speed 1, one step faster, pause or resume.
  void SkipAhead();
  void SpeedUp();
  void TogglePause() { paused_ = !paused_; }
  bool IsPaused() const { return paused_; }
  SolarGraph& Graph() { return *this; }

  int32_t OnEvent(const std::u16string&, const std::u16string&) override { return 0; }

 private:
  int32_t battleId_ = 0;
  bool paused_ = false;
  bool shown_ = false;
};
