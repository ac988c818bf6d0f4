// The updater window: downloads the update list at start-up and shows the downloader's
// progress, also later whenever a data file is fetched on demand. When the update list
// has arrived the patch list learns which files are out of date and "Start Logo" is
// posted, once per run.
#pragma once

#include <string>

#include "client/cvn/engine/core/EventManager.h"

namespace Vorn {
class GUILabel;
class GUIScrollBar;
class SceneNode;
}  // namespace Vorn

class frmDownload : public Vorn::EventBase {
 public:
  frmDownload();
  ~frmDownload() override;

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  Vorn::SceneNode* Window() const { return window_; }
  // Whether "Start Logo" has been posted in this run.
  static bool LogoStarted();

 private:
  void Progress(const std::u16string& argument);

  Vorn::SceneNode* gameRoot_ = nullptr;
  Vorn::SceneNode* window_ = nullptr;
  Vorn::GUILabel* state_ = nullptr;
  Vorn::GUIScrollBar* progress_ = nullptr;
};
