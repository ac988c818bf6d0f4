// The access panel of the galaxy map: nation officers (rank 3 and above) choose, for a
// system of their nation, the lowest nation rank whose members may warp into it. The
// galaxy shows it while such a player's mouse rests on one of the nation's systems; a rank
// button sends the choice (command 203).
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/core/EventManager.h"
#include "include/common/WorldRecords.h"

namespace Vorn {
class SceneNode;
class GUILabel;
}  // namespace Vorn
class FormWarpList;
class Game;

class FormAccessCtrl : public Vorn::EventBase {
 public:
  static constexpr int32_t kRanks = 4;  // ranks 0 to 3 are offered

  // The session (may be null) holds the nation's rank titles; the warp list comes back
  // when a rank is chosen.
  FormAccessCtrl(Game* game, FormWarpList& warpList);
  ~FormAccessCtrl() override;

  // Loads "AccessCtrl.xml" of the skin under the parent once, titles the rank buttons and
  // hides the panel.
  void Build(Vorn::SceneNode* parent);
  bool IsBuilt() const { return built_; }
  // Nothing before Build.
  void Show(bool shown);
  bool IsVisible() const;
  // Names the system and its access rank and shows the panel; nothing before Build.
  void ShowSystem(const StarSystemRecord& system);
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  int32_t SystemIndex() const { return systemIndex_; }
  // The nation's title of a rank, read within its field; empty outside 0 to 4.
  std::u16string RankTitle(int32_t rank) const;

 private:
  Game* game_;
  FormWarpList& warpList_;
  Vorn::SceneNode* panel_ = nullptr;
  Vorn::GUILabel* name_ = nullptr;
  Vorn::GUILabel* access_ = nullptr;
  int32_t systemIndex_ = 0;
  bool built_ = false;
};
