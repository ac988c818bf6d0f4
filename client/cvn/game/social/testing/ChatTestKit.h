// Tests of the chat: a small chat layout (lists of 400 x 200 pixels, a 12-pixel scroll bar,
// an input row 16 pixels high, channel buttons 20 high and a ship-info popup of 300 x 200),
// its row templates, the input dialog and the language texts the chat shows, for a session
// test's memory files. Its one picture is white, so a control shows the colour it is given.
// Rows take the mouse, so a press on a row selects it while its list takes the mouse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "tools/mkdata/SpriteFiles.h"

namespace chattest {

// Each entry is KEY=text closed by its own \r\n. The adjacent literals join into one string, so an
// entry added without that ending would run into the key after it. AddChatLayout does not store
// this text; a test that needs it has to hand it to the session's files itself.
inline constexpr char kChatLanguage[] =
    "CHAT_BT_SOLARS=System\r\nGAME_CT_PRIVAT=Private\r\nCHAT_ENTERROMN=Room name?\r\n"
    "CHAT_NOORGANIZ=You have no nation.\r\nCHAT_NOSOLARSS=No star system is shown.\r\n"
    "GUILD_WN_NOARM=You have no army.\r\nCHAT_SPDTOFAST=Too fast.\r\nCHAT_DNTREPEAT=No repeats.\r\n"
    "CHAR_UI_ADETIP=Announcement?\r\nNWCHR_INPUTILG=Not allowed.\r\n";

// The four lists lie on the same spot, 6 by 300. ChatList1 and its scroll bar start visible, while
// the other three lists and their scroll bars start hidden, each with its own Visible flag. A bar
// at 388 with width 12 ends at the list's right edge of 400, and the down button at 188 with
// height 12 ends at its bottom of 200. Lists, scroll bars and sliders are tied together by name,
// so a rename has to change both the name and the scrollbar or bar attribute that cites it.
// Chat_Self1 and Chat_Self2 each hold a label called labchanel0, so that name alone does not tell
// them apart.
inline constexpr char kChatLayout[] = R"(<UI>
<Plane name="ChatWindow" left="6" top="0" align="lefttop" penetr="1"><Visible value="1"/><SubLayers>
  <Plane name="zeParentChat" left="0" top="0" align="lefttop" penetr="1"><Visible value="1"/><SubLayers>
    <Plane name="~zeParentChatMiddle" left="0" top="0" align="lefttop" penetr="1"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="600" maxheight="16"/></Image><Visible value="1"/></Plane>
    <Plane name="~zeParentChatRight" left="600" top="0" align="lefttop" penetr="1"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="6" maxheight="16"/></Image><Visible value="1"/></Plane>
    <EditBox name="zechat" left="0" top="1" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="600" maxheight="14"/></Image><Property maxchar="120"/><Visible value="1"/></EditBox>
  </SubLayers></Plane>
</SubLayers></Plane>
<Plane name="ChatButton" left="6" top="0" align="lefttop" penetr="1"><Visible value="1"/><SubLayers>
<Optional name="Chat_Group" left="0" top="0" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="60" maxheight="20"/></Image><Party name="Chat_Galxy"/><Party name="Chat_Self1"/><Party name="Chat_Self2"/><Party name="Chat_Solar"/><Visible value="1"/></Optional>
<Optional name="Chat_Galxy" left="62" top="0" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="60" maxheight="20"/></Image><Visible value="1"/></Optional>
<Optional name="Chat_Self1" left="124" top="0" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="60" maxheight="20"/></Image><Visible value="1"/><SubLayers><Label name="labchanel0"><RECT left="2" top="2" right="58" bottom="18"/><Visible value="1"/></Label></SubLayers></Optional>
<Optional name="Chat_Self2" left="186" top="0" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="60" maxheight="20"/></Image><Visible value="1"/><SubLayers><Label name="labchanel0"><RECT left="2" top="2" right="58" bottom="18"/><Visible value="1"/></Label></SubLayers></Optional>
<Optional name="Chat_Solar" left="248" top="0" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="60" maxheight="20"/></Image><Visible value="1"/></Optional>
</SubLayers></Plane>
<List name="ChatList1" itemxml="ChatItem.xml" left="6" top="300" align="lefttop" penetr="1">
  <Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="400" maxheight="200"/></Image>
  <Property scrollbar="ChatList1 scroll"/><Visible value="1"/>
  <SubLayers><ScrollBar name="ChatList1 scroll" left="388" top="0" align="lefttop">
    <Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="12" maxheight="200"/></Image>
    <Property horizontal="false" barminoff="12" barmaxoff="176" maxvalue="0" bar="ChatList1 scrollbar"/><Visible value="1"/>
    <SubLayers>
      <Plane name="ChatList1 scrollbar" left="0" top="12" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="12" maxheight="8"/></Image><Visible value="1"/></Plane>
      <Button name="ChatList1 scroll downb" left="0" top="188" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="12" maxheight="12"/></Image><Visible value="1"/></Button>
    </SubLayers>
  </ScrollBar></SubLayers>
</List>
<List name="ChatList2" itemxml="ChatItem.xml" left="6" top="300" align="lefttop" penetr="1">
  <Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="400" maxheight="200"/></Image>
  <Property scrollbar="ChatList2 scroll"/><Visible value="0"/>
  <SubLayers><ScrollBar name="ChatList2 scroll" left="388" top="0" align="lefttop">
    <Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="12" maxheight="200"/></Image>
    <Property horizontal="false" barminoff="12" barmaxoff="176" maxvalue="0" bar="ChatList2 scrollbar"/><Visible value="0"/>
    <SubLayers>
      <Plane name="ChatList2 scrollbar" left="0" top="12" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="12" maxheight="8"/></Image><Visible value="1"/></Plane>
      <Button name="ChatList2 scroll downb" left="0" top="188" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="12" maxheight="12"/></Image><Visible value="1"/></Button>
    </SubLayers>
  </ScrollBar></SubLayers>
</List>
<List name="ChatList3" itemxml="ChatItem.xml" left="6" top="300" align="lefttop" penetr="1">
  <Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="400" maxheight="200"/></Image>
  <Property scrollbar="ChatList3 scroll"/><Visible value="0"/>
  <SubLayers><ScrollBar name="ChatList3 scroll" left="388" top="0" align="lefttop">
    <Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="12" maxheight="200"/></Image>
    <Property horizontal="false" barminoff="12" barmaxoff="176" maxvalue="0" bar="ChatList3 scrollbar"/><Visible value="0"/>
    <SubLayers>
      <Plane name="ChatList3 scrollbar" left="0" top="12" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="12" maxheight="8"/></Image><Visible value="1"/></Plane>
      <Button name="ChatList3 scroll downb" left="0" top="188" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="12" maxheight="12"/></Image><Visible value="1"/></Button>
    </SubLayers>
  </ScrollBar></SubLayers>
</List>
<List name="ChatList4" itemxml="ChatItem.xml" left="6" top="300" align="lefttop" penetr="1">
  <Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="400" maxheight="200"/></Image>
  <Property scrollbar="ChatList4 scroll"/><Visible value="0"/>
  <SubLayers><ScrollBar name="ChatList4 scroll" left="388" top="0" align="lefttop">
    <Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="12" maxheight="200"/></Image>
    <Property horizontal="false" barminoff="12" barmaxoff="176" maxvalue="0" bar="ChatList4 scrollbar"/><Visible value="0"/>
    <SubLayers>
      <Plane name="ChatList4 scrollbar" left="0" top="12" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="12" maxheight="8"/></Image><Visible value="1"/></Plane>
      <Button name="ChatList4 scroll downb" left="0" top="188" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="12" maxheight="12"/></Image><Visible value="1"/></Button>
    </SubLayers>
  </ScrollBar></SubLayers>
</List>
<Plane name="Dragbar" left="396" top="300" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="10" maxheight="10"/></Image><Visible value="1"/></Plane>
<Plane name="picChatShipInfo" left="0" top="0" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="300" maxheight="200"/></Image><Visible value="0"/><SubLayers>
  <Label name="labChatShipName" penetr="1"><RECT left="4" top="4" right="296" bottom="20"/><Visible value="1"/></Label>
  <Button name="CloseChatShipInfo" left="280" top="4" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16"/></Image><Visible value="1"/></Button>
  <List name="ChatShipCompList" itemxml="ChatTestCompItem.xml" left="4" top="24" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="140" maxheight="140"/></Image>
    <Property scrollbar="ChatShipCompListScroll"/><Visible value="1"/>
    <SubLayers><ScrollBar name="ChatShipCompListScroll" left="128" top="0" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="12" maxheight="140"/></Image>
      <Property horizontal="false" barminoff="0" barmaxoff="128" maxvalue="0" bar="ChatShipCompListBar"/>
      <SubLayers><Plane name="ChatShipCompListBar" left="0" top="0" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="12" bottom="12"/></Image><Visible value="1"/></Plane></SubLayers>
    </ScrollBar></SubLayers>
  </List>
  <Label name="labChatShipInfo" penetr="1" multiline="true"><RECT left="150" top="24" right="220" bottom="170"/><Visible value="1"/></Label>
  <Label name="labChatShipInfo2" penetr="1" multiline="true"><RECT left="220" top="24" right="296" bottom="170"/><Visible value="1"/></Label>
  <Label name="labChatReserch" penetr="1"><RECT left="4" top="176" right="100" bottom="192"/><Visible value="1"/></Label>
  <Button name="BtAddDesign" left="200" top="174" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="80" maxheight="20"/></Image><Visible value="1"/></Button>
</SubLayers></Plane>
<Plane name="AnnounceWindow" left="50%" top="30" align="lefttop" penetr="1"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="100" maxheight="18"/></Image><Visible value="0"/>
  <SubLayers><Label name="labAnnounce" penetr="1" autosize="true"><RECT left="2" top="2" right="100" bottom="16"/><Visible value="1"/></Label></SubLayers>
</Plane>
</UI>)";

// Row template that the four chat lists name in itemxml. The placeholders keep names distinct per
// list and row: list ChatList2 with index 3 gives "ChatList2 item3" and "ChatList2 lab3". The
// plane has penetr 0 and its label penetr 1, so a press on the text still reaches the row; setting
// the plane to 1 would break selection by mouse. The label's right edge follows the list's width
// instead of a fixed number, and its height is 15 - 1 = 14 pixels.
inline constexpr char kChatItem[] = R"(<UI>
<Plane name="$list.name item$index" left="0" top="0" align="lefttop" penetr="0"><Visible value="1"/><SubLayers>
  <Label name="$list.name lab$index" penetr="1"><RECT left="2" top="1" right="$list.width" bottom="15"/><Text>$listitem.text</Text><Visible value="1"/></Label>
</SubLayers></Plane>
</UI>)";

// Row template of the ship-info popup's component list. A row is 120 wide, so it ends before that
// list's scroll bar at 128, and 20 high, so 140 / 20 = 7 rows fill the list. The text label ends
// at 90, where the number label begins. The number label carries no Text element, so its content
// has to be set from code. Unlike the chat rows, the plane here has penetr 1.
inline constexpr char kCompItem[] = R"(<UI>
<Plane name="$list.name item$index" left="0" top="0" align="lefttop" penetr="1"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="120" maxheight="20"/></Image><Visible value="1"/><SubLayers>
  <Label name="$list.name lab$index" penetr="1"><RECT left="2" top="2" right="90" bottom="18"/><Text>$listitem.text</Text><Visible value="1"/></Label>
  <Label name="$list.name labnumber$index" penetr="1"><RECT left="90" top="2" right="118" bottom="18"/><Visible value="1"/></Label>
</SubLayers></Plane>
</UI>)";

// Input dialog with a <COUNT> marker in the names of its plane, edit box and button: a count of 2
// gives CommonDialog2, txtInput2 and ComOk2. XML does not allow a bare < inside an attribute
// value, so the marker has to be replaced in the text before a conforming parser reads it. The
// label labCom has no marker and keeps the same name in each dialog, so its name alone does not
// tell two open dialogs apart.
inline constexpr char kInputLayout[] = R"(<UI>
<Plane name="CommonDialog<COUNT>" left="50%" top="50%" align="center"><Visible value="1"/><SubLayers>
  <Label name="labCom"><RECT left="0" top="0" right="200" bottom="20"/><Visible value="1"/></Label>
  <EditBox name="txtInput<COUNT>" left="0" top="30" align="lefttop"><Image img="Img\chat.dds"><RECT left="0" top="0" right="16" bottom="16" maxwidth="200" maxheight="16"/></Image><Visible value="1"/></EditBox>
  <Button name="ComOk<COUNT>" left="0" top="60" align="lefttop"><Visible value="1"/></Button>
</SubLayers></Plane>
</UI>)";

// Stores a zero-terminated text as the bytes of a memory file. The text must not be null. The
// length is counted up to the first zero, so the terminator is left out and an embedded zero would
// cut the file short: "ab" becomes two bytes, and an empty text an empty file.
inline void AddText(Vorn::testing::MemoryFiles& files, const std::string& name, const char* text) {
  // The two pointers form a range that the vector copies, turning each char into a uint8_t. The
  // bit pattern is kept where char is signed, so a char of -1 becomes byte 255.
  files.add(name, std::vector<uint8_t>(text, text + std::char_traits<char>::length(text)));
}

// Adds the five files the chat layout and the input dialog need. Call it before anything reads
// them. The file names here and those inside the layout texts have to agree, since the layouts
// refer to templates and the picture by name.
inline void AddChatLayout(Vorn::testing::MemoryFiles& files) {
  // The path is an ordinary literal, so its backslashes are doubled. The layouts are raw strings,
  // where the single one in Img\chat.dds already stands for itself.
  AddText(files, "\\UI\\Default\\Chat.xml", kChatLayout);
  // This name has to match the itemxml attribute of ChatList1 to ChatList4.
  AddText(files, "\\UI\\Default\\ChatItem.xml", kChatItem);
  // This name has to match the itemxml attribute of ChatShipCompList.
  AddText(files, "\\UI\\Default\\ChatTestCompItem.xml", kCompItem);
  // Chat.xml holds no reference to this file, so a change of its name would not show up as a
  // mismatch in the layout text.
  AddText(files, "\\UI\\Default\\Common_Input.xml", kInputLayout);
  // The 16 * 16 = 256 pixels have to match the width and height passed beside them. With each byte
  // at 255 the picture is white and opaque whatever the channel order. The image rectangles in the
  // layouts reach to 16 at most, so a smaller picture would leave them outside it. Keep the
  // parentheses on the vector: braces would make a list of two values, 256 and 0xFFFFFFFF, instead
  // of 256 equal pixels.
  files.add("\\UI\\Default\\Img\\chat.dds",
            mkdata::MakeDds(16, 16, std::vector<uint32_t>(16 * 16, 0xFFFFFFFFu)));
}

}  // namespace chattest
