// Test kit of the design screens: a game session against the test server's "design"
// scenario with the installation's own layouts and texts, and helpers that read the
// screens' nodes, post events and take the notices they open.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "client/cvn/game/shell/ClientApp.h"
#include "client/cvn/game/shell/ShellWindows.h"

namespace designtest {

// The texts the screens show, as the installation has them (its [lng] section without the
// test server's notices, which the session world sets itself).
inline std::string InstalledLanguage() {
  std::ifstream in(std::string(CVN_DATA_DIR) + "/install/Lng/ENG.ini", std::ios::binary);
  std::string texts;
  bool inTexts = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[')
      inTexts = line.rfind("[lng]", 0) == 0;
    else if (inTexts && line.rfind("E2E_", 0) != 0)
      texts += line + "\n";
  }
  return texts;
}

class DesignSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(session.Start(InstalledLanguage()));
    TakeNotices();  // the session's own notice
  }
  // A dialog still open when the session ends would outlive the interface root.
  void TearDown() override { TakeNotices(); }

  Vorn::SceneNode* Ui() const { return GetApp()->InterfaceRoot(); }
  template <class T = Vorn::SceneNode>
  T* Node(const std::u16string& name) const {
    return dynamic_cast<T*>(FindNodeBelow(Ui(), name));
  }
  Vorn::GUIList* List(const std::u16string& name) const { return Node<Vorn::GUIList>(name); }
  std::u16string Label(const std::u16string& name) const {
    auto* l = Node<Vorn::GUILabel>(name);
    return l ? l->GetText() : u"<none>";
  }
  std::u16string LabelIn(const std::u16string& panel, const std::u16string& name) const {
    auto* l = dynamic_cast<Vorn::GUILabel*>(FindNodeBelow(Node(panel), name));
    return l ? l->GetText() : u"<none>";
  }
  std::vector<std::u16string> Rows(const std::u16string& list) const {
    std::vector<std::u16string> rows;
    Vorn::GUIList* l = List(list);
    for (int32_t i = 0; l && i < l->GetItemCount(); ++i) rows.push_back(l->GetItemText(i));
    return rows;
  }
  // Posts an event and delivers everything it leads to.
  void Post(const std::u16string& name) {
    Vorn::GetEventManager().Post(name, u"", false);
    session.Pump();
  }
  void Select(const std::u16string& list, int32_t row) {
    List(list)->Select(row);
    session.Pump();
  }
  // The texts of the open dialogs, which are then closed.
  std::vector<std::u16string> TakeNotices() {
    std::vector<std::u16string> texts;
    std::vector<Vorn::SceneNode*> dialogs;
    for (Vorn::SceneNode* node : Ui()->ChildDrawList()) {
      if (node->GetName().rfind(u"CommonDialog", 0) != 0) continue;
      if (auto* label = dynamic_cast<Vorn::GUILabel*>(node->FindChild(u"labCom")))
        texts.push_back(label->GetText());
      dialogs.push_back(node);
    }
    for (Vorn::SceneNode* dialog : dialogs) Ui()->RemoveChild(dialog);
    session.Pump();
    return texts;
  }
  std::u16string TakeNotice() {
    const std::vector<std::u16string> texts = TakeNotices();
    EXPECT_LE(texts.size(), 1u);
    return texts.empty() ? u"" : texts.front();
  }

  sessiontest::SessionWorld session{"design"};
};

}  // namespace designtest
