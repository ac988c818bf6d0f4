// Fuzz target: a ".par" particle system. The input is served as a package file beside an
// emitter and an affector configuration and a picture, loaded (the script runs and its
// "OnInit" adds emitters and affectors) and drawn over a few frames, then unloaded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/cvn/engine/scene/Particle.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/core/Clock.h"
#include "platform/core/Process.h"
#include "platform/shell/Shell.h"

namespace {
std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempProgramDir prog;
  static Vorn::testing::SceneDevice dev(64, 64);
  static plat::ScopedVirtualClock vc;
  plat::setMessageBoxEcho(false);
  plat::ExitTrap trap;  // a configuration or picture found nowhere ends the program
  Vorn::testing::MemoryFiles files;
  files.add("\\f\\s.par", std::vector<uint8_t>(data, data + size));
  files.add("\\f\\p.bmp", Vorn::testing::SolidBmp(4, 0xFFFFFFFFu));
  files.add("\\f\\e.lua", Bytes("EMIT_PIC = 'p.bmp' EMIT_QUOTA = 20 EMIT_RATE = 5 EMIT_WIDTH = 30 "
                                "EMIT_HEIGHT = -1 MIN_LIVE_TIME = 0.1 MAX_LIVE_TIME = 0.3 MAX_SPEED = 50 "
                                "MIN_ZOOM = 50 MAX_ZOOM = 150 MAX_COLOR_R = 255"));
  files.add("\\f\\a.lua", Bytes("AFFECT_MODE = 'add' AFFECT_X = 10 AFFECT_COLOR_A = 40 AFFECT_ZOOM = -30 "
                                "MIN_AFFECT_TIME = 0.1 MAX_AFFECT_TIME = 0.2 BEG_AFFECT_TIME = 0.1"));
  try {
    Vorn::Particle system;
    system.LoadGrid(u"\\f\\s.par", 1, 1, true);
    system.SetPosition(3, 4);
    for (int i = 0; i < 4; ++i) {
      vc->advanceMs(70);
      dev->beginScene();
      system.Draw();
      dev->endScene();
    }
  } catch (const plat::ExitCalled&) {
  }
  plat::clearMessageBoxes();
  return 0;
}
