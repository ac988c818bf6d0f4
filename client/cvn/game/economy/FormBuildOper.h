// The build confirmation dialog ("BuildConfirm.xml"), opened for an entry of a planet's
// construction queue: for the running construction it offers to finish it at once for
// honour points (command 134), for any entry to cancel it (command 133). The game session
// owns one; the construction screen closes it whenever it loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"

namespace Vorn {
class GUILabel;
class SceneNode;
}  // namespace Vorn
namespace records {
struct DataTables;
}
struct PlanetRecord;

class FormBuildOper : public Vorn::EventBase {
 public:
  FormBuildOper();
  ~FormBuildOper() override;

  // Opens (or reuses) the dialog for queue entry q of the planet of that id on the
  // star-system map; nothing opens when the map lacks the planet or entry 0 is free.
  void Show(int32_t planetId, int32_t queueIndex);
  // The same with the planets and tables given; the planet's record may be changed (an
  // upgrade of an empty slot frees its queue entry).
  void Show(int32_t planetId, int32_t queueIndex, std::vector<PlanetRecord>& planets,
            const records::DataTables& tables);
  void Hide();
  bool IsVisible() const { return back_ != nullptr; }
  int32_t QueueIndex() const { return queueIndex_; }
  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

 private:
  bool LoadLayout();

  Vorn::SceneNode* back_ = nullptr;
  Vorn::SceneNode* dialog_ = nullptr;
  Vorn::GUILabel* labCom_ = nullptr;
  Vorn::SceneNode* btOk_ = nullptr;
  int32_t queueIndex_ = 0;
};
