// Fuzz target: a ".spt" sheet. The input is served as a package file and loaded as a
// sheet (header checks, tile table, tile textures), then unloaded.
#include <cstddef>
#include <cstdint>

#include "client/cvn/engine/scene/SSprite.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/shell/Shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Vorn::TempProgramDir prog;
  static Vorn::testing::SceneDevice dev(64, 64);
  plat::setMessageBoxEcho(false);
  Vorn::testing::MemoryFiles files;
  files.add("f.spt", std::vector<uint8_t>(data, data + size));
  Vorn::SSprite sheet;
  if (sheet.LoadGrid(u"f.spt", 1, 1, true)) {
    sheet.SetPosition(3, 5);
    dev->beginScene();
    sheet.Draw();
    dev->endScene();
  }
  sheet.Unload();
  plat::clearMessageBoxes();
  return 0;
}
