// The battle view: a star-system drawing of its own battle, drawn into the node tree it
// shares with the star-system screen; so far its shown state, the time scale of replays, the
// end of a battle and the start of a replay (its file read, its battle start checked and the
// server told). Battles and replay rounds are drawn with the battle view's own work.
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/game/maps/SolarGraph.h"

class Battle : public SolarGraph {
 public:
  // Ends the battle view; a live battle's end (chat line, music) comes with battles.
  void Leave(bool live);
  // Plays a replay file (a path under the program folder, "\Replays\" + name): reads it
  // whole, checks its battle start and sends command 128 with 0. False, with a red log
  // line, for a file that cannot be read or whose start does not read.
  bool PlayReplay(const std::u16string& path);
  // The replay started last, or empty.
  const std::u16string& ReplayPath() const { return replayPath_; }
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
  std::u16string replayPath_;
  bool paused_ = false;
  bool shown_ = false;
};
