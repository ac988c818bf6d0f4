// The layout data check over a program folder with packaged and loose layouts: one line
// per error with file and element, fragments and cursor lists skipped, item templates
// only parsed, and the count at the end.
#include "tools/layoutcheck/LayoutCheck.h"

#include <gtest/gtest.h>

#include <sstream>

#include "client/cvn/engine/util/testing/TempProgramDir.h"
#include "tools/mkdata/MkData.h"

namespace {

Vorn::ByteBuffer Bytes(const std::string& s) {
  return Vorn::ByteBuffer(s.begin(), s.end());
}

TEST(LayoutCheck, ListsEveryErrorOnceWithItsFileAndElement) {
  Vorn::TempProgramDir prog;
  prog.write("Lng/ENG.ini",
             "[lng]\r\nUIXMLLoadError=\\spacecannot be "
             "read\r\nXMLAttrError_1=lacks\r\nXMLAttrError_2=attribute\r\n");
  prog.write("UI/Default/Bad.xml",
             "<UI>\n"
             "<Plane name=\"A\"/>\n"
             "<Plane name=\"A\"/>\n"
             "<Plane name=\"B\"><Include file=\"frag.xml\"/></Plane>\n"
             "<Plane name=\"C\"><Image img=\"Img\\none.bmp\"/></Plane>\n"
             "<Plane/>\n"
             "</UI>\n");
  prog.write("UI/Default/Broken.xml", "<UI><Plane></UI>");
  prog.write("UI/Default/frag.xml", "<Fragment/>");
  prog.write("UI/Default/mouse.xml", "<MouseCursor/>");
  prog.write("UI/Default/Item.xml",
             "<UI><Plane name=\"$list.name item$index\"><Image img=\"$listitem.imgfile\"/></Plane></UI>");
  prog.write("UI/Default/Good.xml", "<UI><Label name=\"L\"><Text>Hello</Text></Label></UI>");
  ASSERT_TRUE(mkdata::WritePackage(
      (prog.host() / "cvn").string(),
      {{"\\UI\\Default\\Packed.xml", Bytes("<UI><Plane name=\"P\" left=\"1\" top=\"2\"/></UI>")}}));
  std::ostringstream out;
  const int problems = layoutcheck::CheckProgramFolder(prog.host().string(), out);
  EXPECT_EQ(problems, 6);
  EXPECT_EQ(
      out.str(),
      "\\UI\\Default\\Bad.xml: missing file \\UI\\Default\\Img\\none.bmp\n"
      "\\UI\\Default\\Bad.xml: Plane line 3: 该界面控件名已经存在：A\n"
      "\\UI\\Default\\Bad.xml: Include line 4: \\UI\\Default\\Bad.xml Include XMLError\n"
      "\\UI\\Default\\Bad.xml: Plane line 6: \\UI\\Default\\Bad.xml Plane lacks 'name' attribute\n"
      "\\UI\\Default\\Broken.xml: \\UI\\Default\\Broken.xml cannot be read\n"
      "\\UI\\Default\\Packed.xml: Plane line 1: \\UI\\Default\\Packed.xml Plane lacks 'align' attribute\n"
      "5 layouts checked, 6 problems\n");
}

// A reference to a key of neither the chosen language nor English is a problem; one the
// English table holds is not.
TEST(LayoutCheck, LanguageReferencesNeedAText) {
  Vorn::TempProgramDir prog;
  prog.write("setting.ini", "[Options]\r\nLanguage=XXX\r\n");
  prog.write("Lng/XXX.ini", "[lng]\r\nOWN=own\r\n");
  prog.write("Lng/ENG.ini", "[lng]\r\nSHARED=shared\r\n");
  prog.write("UI/Default/Texts.xml",
             "<UI><Label name=\"L\"><Text>LNG(OWN) LNG(SHARED)</Text></Label>"
             "<Label name=\"M\"><Text>LNG(NOWHERE)</Text></Label></UI>");
  std::ostringstream out;
  EXPECT_EQ(layoutcheck::CheckProgramFolder(prog.host().string(), out), 1);
  EXPECT_EQ(out.str(),
            "\\UI\\Default\\Texts.xml: no language text for LNG(NOWHERE)\n"
            "1 layouts checked, 1 problem\n");
}

// A control that takes clicks inside a container that lets the mouse through never gets
// them: the check names both; the same control in a container that takes the mouse is
// fine.
TEST(LayoutCheck, ControlsInsideContainersThatLetTheMouseThroughAreNamed) {
  Vorn::TempProgramDir prog;
  prog.write("Lng/ENG.ini", "[lng]\r\n");
  prog.write("UI/Default/Through.xml",
             "<UI><Plane name=\"Outer\" penetr=\"1\"><SubLayers>"
             "<Plane name=\"Inner\" penetr=\"1\"><SubLayers><Button name=\"Go\"/></SubLayers></Plane>"
             "<Label name=\"Caption\"><Text>x</Text></Label>"
             "</SubLayers></Plane></UI>");
  prog.write("UI/Default/Taken.xml",
             "<UI><Plane name=\"Frame\"><SubLayers><Button name=\"Ok\"/></SubLayers></Plane></UI>");
  std::ostringstream out;
  EXPECT_EQ(layoutcheck::CheckProgramFolder(prog.host().string(), out), 1);
  EXPECT_EQ(out.str(),
            "\\UI\\Default\\Through.xml: Go takes clicks inside Outer, which lets the mouse through "
            "(penetr=\"1\"): they never reach it\n"
            "2 layouts checked, 1 problem\n");
}

TEST(LayoutCheck, AFolderThatIsNoneIsRefused) {
  std::ostringstream out;
  EXPECT_EQ(layoutcheck::CheckProgramFolder("/nonexistent/folder", out), -1);
}

}  // namespace
