// Fuzz target: an ".xac" animation. The input is served as a package file beside a
// picture and loaded (XML, attributes, layers, animations and their operations); its
// animation "a" is played and drawn over a few frames, then the sprite is unloaded.
#include <cstddef>
#include <cstdint>

#include "client/cvn/engine/scene/ACSprite.h"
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
  files.add("\\f\\a.xac", std::vector<uint8_t>(data, data + size));
  files.add("\\f\\p.bmp", Vorn::testing::SolidBmp(8, 0xFF00FF00u));
  try {
    Vorn::ACSprite sprite;
    sprite.LoadGrid(u"\\f\\a.xac", 1, 1, true);
    sprite.SetPosition(3, 4);
    sprite.PlayAnimation(u"a", 2);
    for (int i = 0; i < 4; ++i) {
      vc->advanceMs(70);
      dev->beginScene();
      sprite.Draw();
      dev->endScene();
    }
  } catch (const plat::ExitCalled&) {
  }
  plat::clearMessageBoxes();
  return 0;
}
