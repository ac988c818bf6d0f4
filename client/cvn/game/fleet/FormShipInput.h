// The ship-count dialog ("ship_Input.xml"): the player types how many ships of a design a
// planet shall build. OK orders them on that planet (command 149); "EqualDivision" spreads
// the number over every dockyard planet of the player in the star system shown, each order
// preceded by collecting the player's other planets' resources onto that planet (command
// 140). The construction screen's ship production list opens it; the game session owns
// one, and the construction screen closes it whenever it loads.
#pragma once

#include <ace/Time_Value.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "include/common/PlayerRecords.h"
#include "include/common/WorldRecords.h"

namespace Vorn {
class GUIButton;
class GUIEditBox;
class GUILabel;
class SceneNode;
}  // namespace Vorn

// One message the dialog sends: its command and its 4-byte fields in order.
struct ShipInputOrder {
  uint16_t command = 0;
  std::vector<int32_t> fields;
  bool operator==(const ShipInputOrder&) const = default;
};

// The orders of an equal division of `total` ships of a design over the dockyard planets
// of the player in the list, in ascending planet id: per planet a collection (140) naming
// the player's other planets in list order, then its share (149). The first total mod k
// planets build one ship more; with fewer ships than planets the planet after the last
// share receives only its collection. Empty when the player has no dockyard planet or the
// total is not positive. `dockyard` gives a planet's dockyard slot, -1 for none.
std::vector<ShipInputOrder> EqualDivisionOrders(const std::vector<PlanetRecord>& planets, int32_t playerId,
                                                uint32_t designId, int32_t total,
                                                const std::function<int32_t(const PlanetRecord&)>& dockyard);

class FormShipInput : public Vorn::EventBase {
 public:
  // What the dialog reads: the star-system screen's planets, the player and the present.
  struct Sources {
    const std::vector<PlanetRecord>& planets;
    const PlayerRecord& player;
    ACE_Time_Value now;
  };

  FormShipInput();
  ~FormShipInput() override;

  // Opens the dialog for a design, the most ships the planet's stock pays for and the
  // planet; while open only the design and planet change (and "EqualDivision" may be
  // disabled), the prompt and the number range stay those of the opening.
  void Show(uint32_t designId, int32_t maximum, uint32_t planetId);
  void Show(uint32_t designId, int32_t maximum, uint32_t planetId, const Sources& from);
  void Hide();
  bool IsVisible() const { return back_ != nullptr; }
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  uint32_t DesignId() const { return designId_; }
  uint32_t PlanetId() const { return planetId_; }
  // The maximum of the opening.
  int32_t Maximum() const { return maximum_; }
  // Layout nodes while open, else null.
  Vorn::GUILabel* Prompt() const { return labCom_; }
  Vorn::GUIEditBox* Input() const { return txtInput_; }
  Vorn::GUIButton* EqualDivisionButton() const { return btEqual_; }

 private:
  bool LoadLayout(int32_t maximum);
  void Order();
  void DivideEqually();

  Vorn::SceneNode* back_ = nullptr;
  Vorn::SceneNode* dialog_ = nullptr;
  Vorn::GUILabel* labCom_ = nullptr;
  Vorn::GUIEditBox* txtInput_ = nullptr;
  Vorn::GUIButton* btEqual_ = nullptr;
  uint32_t designId_ = 0;
  uint32_t planetId_ = 0;
  int32_t maximum_ = 0;
};
