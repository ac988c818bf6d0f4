// The battle view as far as the game session uses it.
#include "client/cvn/game/battle/Battle.h"

#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/util/HtmlLog.h"

void Battle::Leave(bool) {
  battleId_ = 0;
  SetShown(false);
}

bool Battle::PlayReplay(const std::u16string& path) {
  Vorn::GetHtmlLog().Error(u"<li>Battle: replays cannot be played yet: %s", path.c_str());
  return false;
}

void Battle::SkipAhead() {
  Vorn::GetPulseManager().timeScale = 1.0f;
}

void Battle::SpeedUp() {
  Vorn::GetPulseManager().timeScale += 1.0f;
}
