// The launcher replacer.
#include "client/Launcherupdate/Stagehand.h"

#include <string>

#include "platform/core/Clock.h"
#include "platform/fs/Files.h"
#include "platform/shell/Shell.h"

namespace {

constexpr size_t kMaxPath = 260;
constexpr int kDeleteTries = 21;
constexpr uint32_t kDeleteWaitMs = 1000;
constexpr int kSwShowDefault = 10;

}  // namespace

int StagehandMain(std::u16string_view folder) {
  const std::u16string launcher = (std::u16string(folder) + u"Launcher.exe").substr(0, kMaxPath);
  const std::u16string fresh = (std::u16string(folder) + u"Launcher.ezp.sc").substr(0, kMaxPath);

  // Nothing to move in: the old launcher stays as it is.
  if (!plat::files::isFile(fresh)) return 0;

  // The old launcher ends right after starting this program; its file can be deleted
  // once it has. Read-only or held by another program: give up after the last try.
  int failures = 0;
  while (!plat::files::remove(launcher)) {
    plat::clock().sleepMs(kDeleteWaitMs);
    if (++failures == kDeleteTries) {
      plat::messageBox(0, u"Can not update Launcher.exe file", u"Error", plat::kMbOk);
      return 0;
    }
  }
  plat::files::rename(fresh, launcher);
  plat::shellOpen(u"", launcher, u"", kSwShowDefault);
  return 0;
}
