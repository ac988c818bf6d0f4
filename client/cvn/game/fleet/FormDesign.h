// The design list: the account's ship designs (up to 30), each with its hull picture and
// its three costs; selecting one shows its installed components and statistics. From it
// the player creates a design or changes the selected one in the wizard, deletes a design
// (after a question), posts a link to it into the chat, and opens the catalogues of all
// hulls and all components. The session owns one for the whole session.
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/game/fleet/FormComplist.h"
#include "client/cvn/game/fleet/FormDesignNew.h"
#include "client/cvn/game/fleet/FormShiplist.h"

namespace Vorn {
class GUI_CommonDialog;
class GUILabel;
class GUIList;
class SceneNode;
}  // namespace Vorn

// The research points that creating or changing a design costs: the points gained per
// hour times 0.4 (single precision, truncated), at least 1. The short form reads the
// application's player record.
int32_t DesignCost();
int32_t DesignCost(int32_t researchIncome);

class FormDesign : public Vorn::EventBase {
 public:
  FormDesign();
  ~FormDesign() override;

  // Opens the window (or refills it when open) with that row selected (-1: none); the
  // wizard closes and a pending "Show Design" request ends.
  void Show(int32_t row);
  // Closes the window, the wizard and both catalogues.
  void Hide();
  void FillDesignList();

  bool IsVisible() const { return back_ != nullptr; }
  // The selected row: -1 when none is, 0 when the window is closed.
  int32_t CurrentPage() const;
  bool IsPending() const { return pending_; }
  void SetPending() { pending_ = true; }

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  FormDesignNew& Wizard() { return wizard_; }
  FormShiplist& Hulls() { return hulls_; }
  FormComplist& Components() { return components_; }

 private:
  void ShowDetails();
  // The selected row's design id (its data text's leading number); 0 when no row is
  // selected.
  uint32_t SelectedDesign() const;
  // The notice of too few research points, when they are short.
  static void CheckResearchPoints();
  void AskDelete();
  void Delete();
  void PostLink();
  void ShowFirstUseHelp();
  void CloseDialog();

  Vorn::SceneNode* back_ = nullptr;
  Vorn::SceneNode* window_ = nullptr;
  Vorn::GUIList* list_ = nullptr;
  Vorn::GUIList* compList_ = nullptr;
  Vorn::GUILabel* info_ = nullptr;
  Vorn::GUILabel* info2_ = nullptr;
  Vorn::GUILabel* cost_ = nullptr;
  Vorn::SceneNode* deleteButton_ = nullptr;
  Vorn::SceneNode* createButton_ = nullptr;
  Vorn::SceneNode* modifyButton_ = nullptr;

  FormDesignNew wizard_;
  FormShiplist hulls_;
  FormComplist components_;

  bool pending_ = false;
  // The open delete question and the design it asks about: the yes deletes that design
  // only while it is still the selected one.
  Vorn::GUI_CommonDialog* dialog_ = nullptr;
  std::u16string dialogWindow_;
  uint32_t deleteId_ = 0;
};
