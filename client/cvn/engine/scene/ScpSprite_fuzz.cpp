// Fuzz target: an ".scp" script. The input is served as a package file beside a picture
// and loaded (the script runs and its "OnInit" adds layers); its action "Render" is
// played and drawn over a few frames, then the sprite is unloaded.
#include <cstddef>
#include <cstdint>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/scene/ScpSprite.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/core/Clock.h"
#include "platform/core/Process.h"
#include "platform/shell/Shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempProgramDir prog;
  static Vorn::testing::SceneDevice dev(64, 64);
  static plat::ScopedVirtualClock vc;
  plat::setMessageBoxEcho(false);
  plat::ExitTrap trap;  // a layer naming a file found nowhere ends the program
  Vorn::testing::MemoryFiles files;
  files.add("\\f\\s.scp", std::vector<uint8_t>(data, data + size));
  files.add("\\f\\p.bmp", Vorn::testing::SolidBmp(8, 0xFF00FF00u));
  try {
    Vorn::ScpSprite sprite;
    sprite.LoadGrid(u"\\f\\s.scp", 1, 1, true);
    sprite.SetPosition(3, 4);
    sprite.PlayAction(u"Render");
    for (int i = 0; i < 3; ++i) {
      vc->advanceMs(70);
      dev->beginScene();
      sprite.Draw();
      dev->endScene();
    }
  } catch (const plat::ExitCalled&) {
  }
  Vorn::GetEventManager().DispatchQueued();
  plat::clearMessageBoxes();
  return 0;
}
