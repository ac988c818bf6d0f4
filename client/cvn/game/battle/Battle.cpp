// The battle view as far as the game session uses it.
#include "client/cvn/game/battle/Battle.h"

#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ReplayFile.h"
#include "include/common/CommandCodes.h"
#include "platform/fs/Files.h"
#include "server/engine/MessageBlock.h"

// With the id back at 0, a later Show returns at once.
void Battle::Leave(bool) {
  battleId_ = 0;
  shown_ = false;
}

void Battle::Show() {
  if (battleId_ == 0) return;
  SolarGraph::Show();
  Enable();
  shown_ = true;
}

void Battle::Hide() {
  SolarGraph::Hide();
  shown_ = false;
}

// The path is appended as it stands, so it must bring its own leading separator.
bool Battle::PlayReplay(const std::u16string& path) {
  const auto bytes = plat::files::readAll(Vorn::GetProgramDir() + path);
  ReplayStart start;
  std::string error;
  // Set beforehand because the reader, which otherwise fills in the reason, is not called when the
  // file could not be read; the check of bytes below also keeps the null result from being
  // dereferenced.
  if (!bytes) error = "the file cannot be read";
  if (bytes && ReadReplayStart(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                               start, error)) {
    replayPath_ = path;
    // Without an application object nothing is sent, yet the result is still true.
    if (ClientApp* app = GetApp()) app->Network().Send(Vorn::MakeMessage(cmd::kReplayRequest, 4, int32_t(0)));
    return true;
  }
  Vorn::GetHtmlLog().Error(u"<li>Battle: the replay %s cannot be played: %s", path.c_str(),
                           Vorn::Utf8ToWide(error).c_str());
  return false;
}

void Battle::SkipAhead() {
  Vorn::GetPulseManager().timeScale = 1.0f;
}

// Steps add up: three calls from 1 give 4.
void Battle::SpeedUp() {
  Vorn::GetPulseManager().timeScale += 1.0f;
}
