// The ship design screen. So far it holds the design wizard and what the session reads of
// it (whether it is shown, its selected row, the request to show it again after a submit),
// and it opens the wizard on the events of its window: "BtDesignCreate Click" for a new
// design, "BtDesignModify Click" for a change of the design in the row last selected
// ("Select DesignList item" + row; the rows are the occupied design slots, numbered
// without gaps). Its own window comes later.
#pragma once

#include <cstdint>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/game/fleet/FormDesignNew.h"
#include "client/cvn/game/session/ScreenState.h"

// The research points that creating or changing a design costs: the points gained per
// hour times 0.4 (single precision, truncated), at least 1. The short form reads the
// application's player record.
int32_t DesignCost();
int32_t DesignCost(int32_t researchIncome);

class FormDesign : public ScreenState, public Vorn::EventBase {
 public:
  FormDesign();
  ~FormDesign() override;

  // Shows the screen with that row selected (-1: none) and ends a pending "Show Design"
  // request; the wizard closes.
  void Show(int32_t row);
  int32_t CurrentPage() const { return row_; }
  bool IsPending() const { return pending_; }
  void SetPending() { pending_ = true; }
  // Closes the screen and the wizard.
  void Hide();

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  FormDesignNew& Wizard() { return wizard_; }

 private:
  // The design id of a row: the row-th occupied design slot; 0 when there is none.
  static uint32_t DesignOfRow(int32_t row);
  // The notice of too few research points, when they are short.
  static void CheckResearchPoints();

  int32_t row_ = -1;
  bool pending_ = false;
  FormDesignNew wizard_;
};
