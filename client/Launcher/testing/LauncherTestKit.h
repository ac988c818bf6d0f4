// Tests of the launcher: a program folder filled with the launcher's test data (two
// languages, one without its name; two skins, one without its name), the headless
// driver, and a pump that takes messages as a dialog's modal loop does.
#pragma once

#include <filesystem>

#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Paint.h"

class LauncherTestKit {
 public:
  LauncherTestKit() {
    std::filesystem::copy(LAUNCHER_TESTDATA, dir.host(), std::filesystem::copy_options::recursive);
  }

  // Takes every queued message for the dialog, as its modal loop would, then paints.
  static void Pump(plat::ui::Dialog& dialog) {
    plat::Msg m;
    while (plat::windows().peek(m, true)) {
      if (m.code == plat::kMsgQuit) break;
      if (!dialog.dialogMessage(m)) {
        plat::windows().translate(m);
        plat::windows().dispatch(m);
      }
    }
    plat::ui::paintPending();
  }

  plat::TestDriver driver;
  Vorn::TempProgramDir dir;
};
