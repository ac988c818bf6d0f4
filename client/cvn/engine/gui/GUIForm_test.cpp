// The framed form: the nine parts laid out at the load event from the Profile, resizing
// through the image size, a later frame that keeps stored values, and forms that lack a
// value or a part.
#include "client/cvn/engine/gui/GUIForm.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/scene/Sprite.h"

namespace Vorn {
namespace {

using testing::GuiWorld;

// The profile text goes in right behind the form's opening tag. Every part starts at (3, 3), a
// place the layout gives to none of them, so a part still standing there was never laid out.
std::string FormLayout(const std::string& profile, bool withBottomRight = true) {
  std::string s = "<UI><Form name=\"frm\" left=\"40\" top=\"30\" align=\"lefttop\">" + profile +
                  "<Visible value=\"1\"/><SubLayers>";
  for (const char* part : {"topleft", "topmiddle", "topright", "middleleft", "middlemiddle", "middleright",
                           "bottomleft", "bottommiddle", "bottomright"}) {
    if (!withBottomRight && std::string(part) == "bottomright") continue;
    s += std::string("<Plane name=\"frm ") + part +
         "\" left=\"3\" top=\"3\" align=\"lefttop\">"
         "<Image img=\"\\t\\part.bmp\"/><Visible value=\"1\"/></Plane>";
  }
  return s + "</SubLayers></Form></UI>";
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.AddPicture("\\t\\part.bmp", 16);
    ui = world.Root().CreateChild(u"UI");
  }
  // Null when the tree holds no "frm" or when that node is no form.
  GUIForm* Load(const std::string& layout) {
    EXPECT_TRUE(LoadLayoutText(ui, u"\\t\\Form.xml", layout));
    // The form looks its parts up at its load event, so without this dispatch PartsFound would
    // stay false and no part would move.
    GetEventManager().DispatchQueued();  // the load events
    return dynamic_cast<GUIForm*>(ui->FindChild(u"frm"));
  }
  // The part must exist, since the found node is read without a check.
  std::pair<int32_t, int32_t> At(GUIForm* form, const char16_t* part) {
    SceneNode* n = form->FindChild(std::u16string(u"frm ") + part);
    return {n->GetX(), n->GetY()};
  }
  std::pair<uint32_t, uint32_t> Size(GUIForm* form, const char16_t* part) {
    Sprite* s = static_cast<GUIPlane*>(form->FindChild(std::u16string(u"frm ") + part))->GetImage(0);
    return {s->GetWidth(), s->GetHeight()};
  }
  using P = std::pair<int32_t, int32_t>;
  using S = std::pair<uint32_t, uint32_t>;

  GuiWorld world;
  SceneNode* ui = nullptr;
};

TEST_F(FormTest, TheLoadEventLaysTheNinePartsOutAndResizingStretchesThem) {
  // The four values are split over two Profile elements, so both have to be read before the frame
  // is complete.
  GUIForm* form =
      Load(FormLayout(R"(<Profile width="300" height="200"/><Profile cornerwidth="16" cornerheight="16"/>)"));
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->PartsFound());
  // The edge takes what the corners leave: 300 - 16 - 16 = 268.
  EXPECT_EQ(Size(form, u"topmiddle"), (S{268, 16}));
  EXPECT_EQ(At(form, u"topmiddle"), (P{16, 0}));
  // The last corner starts one corner short of the frame's far edges: 300 - 16 = 284 and 200 - 16
  // = 184.
  EXPECT_EQ(At(form, u"bottomright"), (P{284, 184}));
  EXPECT_EQ(Size(form, u"middlemiddle"), (S{268, 168}));
  EXPECT_EQ(Size(form, u"topleft"), (S{16, 16})) << "corners keep their size";
  EXPECT_EQ(form->GetX(), 40);
  EXPECT_EQ(form->GetWidth(), 300u);

  // The index 5 has no meaning here. The stored corners of 16 stay, so the edges become 400 - 32 =
  // 368 and 300 - 32 = 268.
  form->SetImageSize(5, 400, 300);
  EXPECT_EQ(Size(form, u"bottommiddle"), (S{368, 16}));
  EXPECT_EQ(Size(form, u"middleright"), (S{16, 268}));
  EXPECT_EQ(At(form, u"middleright"), (P{384, 16}));
  EXPECT_EQ(At(form, u"bottomleft"), (P{0, 284}));
  EXPECT_EQ(form->CornerWidth(), 16);

  // Width and corner height are replaced, while the height of 300 and the corner width of 16 stay:
  // 120 - 16 = 104 and 300 - 8 = 292.
  form->SetFrame(120, 0, 0, 8);
  EXPECT_EQ(form->FrameHeight(), 300) << "a 0 keeps the stored value";
  EXPECT_EQ(At(form, u"bottomright"), (P{104, 292}));
  // A frame narrower than its corners gives its edges no length.
  form->SetFrame(20, 10, 0, 0);
  // 20 - 2 * 16 would be -12, so the length stops at 0 while the edge keeps the corner height of
  // 8.
  EXPECT_EQ(Size(form, u"topmiddle"), (S{0, 8}));
}

TEST_F(FormTest, AMissingValueOrPartLeavesTheFrameUnlaid) {
  GUIForm* form = Load(FormLayout(R"(<Profile width="300" height="200" cornerwidth="16"/>)"));
  EXPECT_TRUE(form->PartsFound());
  EXPECT_EQ(At(form, u"bottomright"), (P{3, 3})) << "no corner height: the layout's positions stay";
  // The old form has to go first, or the next Load could find it under the same name.
  ui->RemoveChildByName(u"frm");

  // All four values are there this time, so the absent part alone keeps the frame from being laid
  // out.
  form = Load(FormLayout(R"(<Profile width="300" height="200" cornerwidth="16" cornerheight="16"/>)", false));
  EXPECT_FALSE(form->PartsFound());
  EXPECT_EQ(At(form, u"topmiddle"), (P{3, 3}));
  form->SetImageSize(0, 500, 500);
  EXPECT_EQ(At(form, u"topmiddle"), (P{3, 3}));
  ui->RemoveChildByName(u"frm");

  form = Load("<UI><Form name=\"frm\"/></UI>");
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->PartsFound());
  EXPECT_EQ(form->FrameWidth(), 0);
}

}  // namespace
}  // namespace Vorn
