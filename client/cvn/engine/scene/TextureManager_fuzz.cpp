// Fuzz target: an ".stx" texture. The input is served as a package file and requested
// as a texture (signature restored, picture decoded), then released.
#include <cstddef>
#include <cstdint>

#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/shell/Shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Vorn::TempProgramDir prog;
  static Vorn::testing::SceneDevice dev(16, 16, 16);
  plat::setMessageBoxEcho(false);
  Vorn::testing::MemoryFiles files;
  files.add("f.stx", std::vector<uint8_t>(data, data + size));
  if (Vorn::GetTextureManager().RequestTexture(u"f.stx", true, size % 2 == 1))
    Vorn::GetTextureManager().Release(u"f.stx");
  plat::clearMessageBoxes();
  return 0;
}
