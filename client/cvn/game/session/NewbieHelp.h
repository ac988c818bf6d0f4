// The new-player guide: pointing hints (an animated arrow with a short green text on a
// dark strip) that lead a new player through the first steps: enter the home star system,
// open the quest window and read the first quest, click the own planet, press the
// building button and confirm the building help window this shows. Each step follows a
// named event of the maps or the main screen; each hint goes when its step is done. The
// galaxy map owns one and starts it whenever it rebuilds its star systems while the
// player earns no research points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "include/common/WorldRecords.h"

namespace Vorn {
class SceneNode;
}

class NewbieHelp : public Vorn::EventBase {
 public:
  // The galaxy map's star systems; the last one is the player's home system.
  explicit NewbieHelp(const std::vector<StarSystemRecord>& systems) : systems_(systems) {}
  ~NewbieHelp() override;

  // Starts or restarts the guide; the listener's enabled flag stays as it is.
  EventBase* Enable() override;
  // 1 when it keeps "Building Click" from the later listeners.
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  // The steps.
  void ShowQuestHint();
  void HideQuestHint();
  void ShowPlanetHint();
  void HidePlanetHint();
  void ShowBuildHint();
  void HideBuildHint();
  void ShowBuildHelp();
  void CloseBuildHelp();
  // Builds a hint named `name` under the parent at (x, y); null when the name is taken.
  Vorn::SceneNode* ShowHint(Vorn::SceneNode* parent, const std::u16string& name, const std::u16string& text,
                            int32_t x, int32_t y, bool flipped, int32_t anchor);

  int32_t EnteredSystem() const { return enteredSystem_; }
  bool BuildHelpShown() const { return buildHelpBack_ != nullptr; }

 private:
  bool AtHome() const;
  // The player's first own planet of the solar map's list: its index, or -1.
  int32_t FirstOwnPlanet() const;
  bool FirstOwnPlanetHasBuilding() const;
  void RemoveHint(Vorn::SceneNode* parent, const std::u16string& name);
  // Builds the hint at the player's first own planet (row offset dy).
  Vorn::SceneNode* ShowPlanetCellHint(const std::u16string& name, const char16_t* key, int32_t dy);

  const std::vector<StarSystemRecord>& systems_;
  Vorn::SceneNode* questHint_ = nullptr;
  Vorn::SceneNode* buildHelp_ = nullptr;
  Vorn::SceneNode* buildHelpBack_ = nullptr;
  int32_t clearCount_ = 0;
  int32_t lastScreenWidth_ = 0;
  int32_t lastScreenHeight_ = 0;
  bool buildHelpDone_ = false;
  // No system is entered before the first "SolarEnter".
  int32_t enteredSystem_ = -1;
};
