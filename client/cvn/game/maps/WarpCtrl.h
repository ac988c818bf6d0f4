// The warp panel of the galaxy map: while a fleet's warp is planned it tells the player
// what to do, the helium-3 the warp costs against what the fleet carries, and how long
// the warp takes, and offers OK once a destination is chosen. The galaxy owns it and
// handles its buttons.
#pragma once

#include <cstdint>

namespace Vorn {
class SceneNode;
class GUILabel;
}  // namespace Vorn

class WarpCtrl {
 public:
  // Loads "WarpCtrl.xml" of the skin under the parent once, lines up the helium-3 icons and
  // figures after their titles, and hides the panel.
  void Build(Vorn::SceneNode* parent);
  void Show(bool shown);
  bool IsVisible() const;
  void ShowOkButton();
  // Fills the panel and shows it. `newbie`: a direct warp out of a newcomers' system;
  // `owner`: the nation owning a foreign destination (0 for none); `seconds`: the warp's
  // duration.
  void SetInfo(bool newbie, int64_t cost, int64_t carried, int64_t seconds, int32_t owner, bool showOk);

  Vorn::SceneNode* Panel() const { return panel_; }

 private:
  bool built_ = false;
  Vorn::SceneNode* panel_ = nullptr;
  Vorn::GUILabel* help_ = nullptr;
  Vorn::GUILabel* cost_ = nullptr;
  Vorn::GUILabel* carried_ = nullptr;
  Vorn::GUILabel* time_ = nullptr;
  Vorn::SceneNode* ok_ = nullptr;
  Vorn::GUILabel* okText_ = nullptr;
  Vorn::SceneNode* loot_ = nullptr;
};
