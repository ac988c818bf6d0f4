// The launcher replacer, installed as "stagehand.dll" beside the launcher. It works in
// the folder of its own file (at most 260 characters).
#include "client/Launcherupdate/Stagehand.h"
#include "platform/fs/PathMap.h"

int main() {
  const std::u16string own = plat::moduleFileName().substr(0, 260);
  return StagehandMain(own.substr(0, own.rfind(u'\\') + 1));
}
