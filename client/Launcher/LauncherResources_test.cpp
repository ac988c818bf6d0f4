// Tests of the launcher's built-in data: both dialog templates read and make dialogs of
// the sizes the pictures are made for, and every picture reads with its size.
#include "client/Launcher/LauncherResources.h"

#include <gtest/gtest.h>

#include "client/Launcher/testing/LauncherTestKit.h"

using namespace plat;

namespace {

TEST(LauncherResources, TheDialogTemplatesRead) {
  std::string error;
  auto main = LoadDialogResource(kDialogMain, &error);
  ASSERT_TRUE(main) << error;
  auto options = LoadDialogResource(kDialogOptions, &error);
  ASSERT_TRUE(options) << error;
  // The main dialog's 343 x 274 units at 9 points are the background's 600 x 480 pixels.
  const ui::BaseUnits base = ui::dialogBaseUnits(main->fontPoints);
  EXPECT_EQ(ui::dluToPixelsX(main->width, base), 600);
  EXPECT_EQ(ui::dluToPixelsY(main->height, base), 480);
  EXPECT_EQ(options->width, 354);
  EXPECT_EQ(options->height, 342);
  EXPECT_EQ(options->fontPoints, 8);
  EXPECT_FALSE(LoadDialogResource(999, &error));
  EXPECT_NE(error.find("no dialog 999"), std::string::npos);
}

TEST(LauncherResources, EveryPictureReadsWithItsSize) {
  struct Size {
    int id, w, h;
  };
  const Size sizes[] = {{155, 600, 480}, {128, 32, 32},  {174, 81, 31},  {175, 81, 31},
                        {176, 81, 31},   {177, 81, 31},  {178, 81, 31},  {179, 81, 31},
                        {180, 173, 64},  {181, 173, 64}, {182, 173, 64}, {183, 173, 64}};
  for (const Size& s : sizes) {
    std::string error;
    auto b = LoadBitmapResource(s.id, &error);
    ASSERT_TRUE(b) << s.id << ": " << error;
    EXPECT_EQ(b->width(), s.w) << s.id;
    EXPECT_EQ(b->height(), s.h) << s.id;
  }
  std::string error;
  EXPECT_FALSE(LoadBitmapResource(kDialogMain, &error));  // a template is no picture
  EXPECT_NE(error.find("not a bitmap file"), std::string::npos);
}

}  // namespace
