// The service panel in the real client, headless: the panel is made with the game window
// (skin, close button, web control from the program folder's copy of the web-control
// library), the game session logs the account in with the SDK stand-in, and the help
// button sends the panel's page engine to the address the stand-in gives.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tools/world/World.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ServicePanel, TheSessionLogsThePanelInAndTheHelpButtonShowsTheServicePage) {
  cvnworld::World world("session");
  ASSERT_TRUE(world.ok()) << world.error();
  // The SDK stand-in's page address, and a main screen that holds just the help button.
  std::ofstream(world.Path("LMSDK.ini"), std::ios::binary)
      << "[login]\r\nresult=0\r\n[page]\r\naddress=http://127.0.0.1/service/%d/%d?server=%d&page=%d\r\n";
  std::ofstream(world.Path("UI/Default/Main.xml"), std::ios::binary)
      << "<?xml version=\"1.0\"?>\n<UI>\n"
         "  <Button name=\"Button_Help\" left=\"10\" top=\"10\" align=\"lefttop\">\n"
         "    <Image img=\"Img\\button.dds\"><Anim horiz=\"1\" vert=\"3\"/></Image>\n"
         "    <Visible value=\"1\"/>\n"
         "  </Button>\n</UI>\n";
  const std::string page = "http://127.0.0.1/service/1/577?server=1&page=0";
  const std::string script =
      "waitnode Login 60\n"
      "clicknode Login\n"
      "waitnode labCom 60\n"  // the session's notice
      "clicknode ComOk*\n"
      "waitgone CommonDialog* 10\n"
      "waitnode Button_Help 60\n"
      "clicknode Button_Help\n"
      "webpage " +
      page +
      " 30\n"
      "quit\n";
  ASSERT_EQ(world.Run({"sls1"}, script), 0) << world.ErrorOutput();

  // The stand-in's record: the login with the game, the third value and the account, then
  // the page asked for with the values of that login.
  const std::string sdk = world.Read("LMSDK.log");
  EXPECT_TRUE(Has(sdk, "Login 577 0 tester\n")) << sdk;
  EXPECT_TRUE(Has(sdk, "PageAddress 1 577 1 0 0 tester\n")) << sdk;
  EXPECT_LT(sdk.find("Login 577"), sdk.find("PageAddress"));
}

}  // namespace
