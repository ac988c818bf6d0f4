// The galaxy map: the star-system list of commands 70 to 74, the icons and links drawn from
// it, the legend, scrolling, entering a system, and the edge arrow pointing home.
#include "client/cvn/game/maps/Galaxy.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/game/maps/Arrow.h"
#include "client/cvn/game/maps/testing/MapTestKit.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "client/cvn/game/shell/testing/WindowTestKit.h"
#include "client/cvn/net/records/RecordText.h"
#include "include/common/CommandCodes.h"
#include "platform/window/WindowSystem.h"
#include "server/engine/MessageBlock.h"

namespace {

// Drives a galaxy map through its command handler and its events, and checks the scene nodes,
// sprites and messages that come out. GalaxyWorld builds the map and its arrow in a windowed test
// world; the small helpers above it turn integers and star-system records into the byte bodies
// that Deliver hands to the map. Records are sent as whole lists or singly, and an icon, a mark or
// a link refers to a system by its position in the last list. Tests therefore deliver a galaxy
// first, unless they check how an empty one answers. Clicks and hovers go through the shared event
// manager, and an entered system is confirmed by the message that reaches the test server.
constexpr char kGalaxyLanguage[] =
    "GALAXY_NODOMIN=Unowned\r\nGALAXY_YODOMIN=Yours\r\nGALAXY_YOFLEET=Your fleet\r\n"
    "GALAXY_OBATTLE=Battle\r\nGALAXY_YBATTLE=Your battle\r\nGALAXY_MYSOLAR=Home:\\space\r\n";

// Widening char by char is enough because to_string yields only digits and a minus sign, all
// ASCII.
std::u16string Num(int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// The record is initialised first, so flags and owner not set here keep their initial values. The
// links are written without a bounds check, so a caller must not list more than the record has
// room for.
StarSystemRecord System(int32_t index, int32_t x, int32_t y, std::initializer_list<int32_t> links = {}) {
  StarSystemRecord s;
  InitFixedRecord(s);
  s.index = index;
  s.x = x, s.y = y;
  size_t k = 0;
  for (int32_t l : links) s.links[k++] = l;
  records::SetFieldText(s.name, u"S" + Num(index));
  return s;
}

// T may be an array, since it is taken by reference and keeps its size: three int32_t values give
// a 12-byte body. It must be a plain value type, as a vector would yield its own handle instead of
// its elements.
template <typename T>
std::string Bytes(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// Records follow each other without a count or separator, so the map has to work out their number
// from the body's length.
std::string Join(const std::vector<StarSystemRecord>& systems) {
  std::string out;
  for (const StarSystemRecord& s : systems) out += Bytes(s);
  return out;
}

// Systems 0 to n - 1 with index == position, spread over the map.
std::vector<StarSystemRecord> Row(int32_t n) {
  std::vector<StarSystemRecord> out;
  for (int32_t i = 0; i < n; ++i) out.push_back(System(i, 40 * i, 30));
  return out;
}

// Member order matters: the world is built first and destroyed last, and the arrow comes after the
// galaxy because it is constructed from a reference to it.
class GalaxyWorld {
 public:
  GalaxyWorld() {
    // The language file has to be on disk before Load reads it, and the table has to be loaded
    // before BuildScene, since the legend's texts come from it.
    shelltest::ProgramFolder::Dir().write("Lng/ENG.ini", std::string(shelltest::kLanguage) + kGalaxyLanguage);
    Vorn::GetLanguageTable().Load(u"ENG");
    // The installation's package holds the galaxy's panels and their pictures.
    sessiontest::AddInstalledPackage(world.files);
    maptest::AddMapFiles(world.files);
    world.Picture("\\UI\\Default\\Img\\common.bmp", 4, 128);
    ui = world.app->InterfaceRoot();
    galaxy.BuildScene(ui, 5, 0, -10);
    arrow.Build(ui);
    galaxy.SetArrow(&arrow);
  }

  // Calls the handler directly, so its effects can be checked as soon as this returns. The extra
  // byte keeps the block's capacity above zero for an empty payload; copy advances the write
  // pointer, so the handler sees exactly payload.size() bytes.
  int Deliver(uint16_t code, const std::string& payload) {
    ACE_Message_Block block(payload.size() + 1);
    block.copy(payload.data(), payload.size());
    return galaxy.OnCommand(code, &block);
  }
  Vorn::SceneNode* Map() const { return galaxy.Root(); }
  Vorn::SceneNode* Icon(int32_t i) const { return Map()->FindChild(u"NIcon" + Num(i)); }
  // The sprite's name is the icon node's name with a 0 appended, so system 1 has the sprite
  // NIcon10. That is also the node name of system 10, but sprites are looked up in the scene
  // manager and nodes under the map.
  Vorn::Sprite* IconSprite(int32_t i) const {
    return Vorn::GetSceneManager().FindSprite(u"NIcon" + Num(i) + u"0");
  }
  // Gives null for a missing parent, a missing child or a child that is no label, so callers
  // dereference it only where the node is known to exist.
  Vorn::GUILabel* Label(Vorn::SceneNode* parent, const std::u16string& name) const {
    return dynamic_cast<Vorn::GUILabel*>(parent ? parent->FindChild(name) : nullptr);
  }

  shelltest::WindowWorld world;
  Vorn::SceneNode* ui = nullptr;
  Galaxy galaxy;
  Arrow arrow{galaxy};
};

// The icon cell a sprite shows now: its texture offset over the 16-texel cells.
int32_t Cell(Vorn::Sprite* s) {
  // An offset of 0.3125 is 80 texels on a sheet 256 wide, which is cell 5. Rounding before the
  // division keeps a value such as 79.999 from falling into cell 4.
  return int32_t(std::lround(s->GetTextureMatrix().m[2][0] * 256.0f)) / 16;
}

TEST(Galaxy, CommandSeventyKeepsWholeRecordsAndDrawsEachLinkOnce) {
  GalaxyWorld w;
  // 0 is a hidden placeholder; 1 and 2 list each other and 1 lists itself twice and a
  // system past the end.
  std::vector<StarSystemRecord> systems = {System(0, 0, 0, {1}), System(1, 100, 100, {2, 2, 9}),
                                           System(2, 300, 100, {1})};
  systems[0].hidden = 1;
  // A record takes 116 bytes, so three make 348 and the two extra letters cannot form a fourth.
  EXPECT_EQ(w.Deliver(cmd::kGalaxy, Join(systems) + "xy"), 0);  // 350 bytes: the last two ignored

  ASSERT_EQ(w.galaxy.StarSystems().size(), 3u);
  EXPECT_EQ(w.Icon(0), nullptr) << "a hidden system has no icon";
  ASSERT_NE(w.Icon(1), nullptr);
  EXPECT_EQ(w.Icon(1)->GetX(), 100);
  EXPECT_NE(w.IconSprite(2), nullptr);
  const std::map<std::u16string, Vorn::SceneNode*>& lines = w.galaxy.LineDirectory();
  // The pair 1-2 is listed three times, twice by system 1 and once by system 2, and still gives a
  // single line.
  ASSERT_EQ(lines.size(), 1u) << "one line for 1-2, none from the hidden system or past the end";
  EXPECT_EQ(lines.begin()->first, u"NLine1to2");
  for (const char16_t* node : {u"GalaxyLinks", u"SolarLight", u"LabelSolar", u"FleetPic"})
    EXPECT_NE(w.Map()->FindChild(node), nullptr)
        << std::string(node, node + std::char_traits<char16_t>::length(node));
  // A new galaxy raises the wish to point home; it is acted on, or dropped, when marks arrive.
  EXPECT_TRUE(w.galaxy.HomeArrowPending());

  // A second galaxy replaces the first with everything drawn from it.
  EXPECT_EQ(w.Deliver(cmd::kGalaxy, Join(Row(2))), 0);
  // The old list had three systems, so an icon or line left over from it would show up in the
  // checks below.
  EXPECT_EQ(w.galaxy.StarSystems().size(), 2u);
  EXPECT_EQ(w.Icon(2), nullptr);
  EXPECT_TRUE(w.galaxy.LineDirectory().empty());
}

TEST(Galaxy, MarksUpdatesAndLinksStayInsideTheList) {
  GalaxyWorld w;
  // Before any galaxy: nothing visible changes and 72 answers -1.
  EXPECT_EQ(w.Deliver(cmd::kGalaxyMarks, Bytes(int32_t(0))), 0);
  // Unmarking reports an index outside the list with -1, while the other three commands answer 0
  // even when they change nothing.
  EXPECT_EQ(w.Deliver(cmd::kGalaxyUnmark, Bytes(int32_t(0))), -1);
  EXPECT_EQ(w.Deliver(cmd::kStarSystemChanged, Bytes(System(0, 1, 1))), 0);
  EXPECT_EQ(w.Deliver(cmd::kGalaxyLink, Bytes(int32_t(0)) + Bytes(int32_t(1))), 0);
  EXPECT_TRUE(w.galaxy.Marked().empty());
  EXPECT_TRUE(w.galaxy.StarSystems().empty());

  w.Deliver(cmd::kGalaxy, Join(Row(10)));
  // The watch has to exist before the link commands below, because its check covers what is logged
  // from here on.
  const shelltest::LogWatch log;
  // With ten systems the valid indexes are 0 to 9, so only 2 is kept. The body is 13 bytes long,
  // three whole integers and one stray byte that is dropped.
  const int32_t marks[] = {2, 99, -1};
  EXPECT_EQ(w.Deliver(cmd::kGalaxyMarks, Bytes(marks) + "z"), 0);
  EXPECT_EQ(w.galaxy.Marked(), std::set<int32_t>{2});
  // 10 is the first index past the end, the value an off-by-one bound would let through.
  EXPECT_EQ(w.Deliver(cmd::kGalaxyUnmark, Bytes(int32_t(10))), -1);
  EXPECT_EQ(w.galaxy.Marked(), std::set<int32_t>{2});
  EXPECT_EQ(w.Deliver(cmd::kGalaxyUnmark, Bytes(int32_t(2))), 0);
  EXPECT_TRUE(w.galaxy.Marked().empty());
  EXPECT_EQ(w.Deliver(cmd::kGalaxyUnmark, "ab"), 0) << "a short body is refused by the reader";

  // 73: a system index past the end overwrites the last entry; a negative one nothing.
  StarSystemRecord moved = System(12, 5, 5);
  records::SetFieldText(moved.name, u"Far");
  EXPECT_EQ(w.Deliver(cmd::kStarSystemChanged, Bytes(moved)), 0);
  EXPECT_EQ(records::FieldText(w.galaxy.StarSystems()[9].name), u"Far");
  StarSystemRecord negative = System(-3, 5, 5);
  records::SetFieldText(negative.name, u"Nowhere");
  EXPECT_EQ(w.Deliver(cmd::kStarSystemChanged, Bytes(negative)), 0);
  for (const StarSystemRecord& s : w.galaxy.StarSystems()) EXPECT_NE(records::FieldText(s.name), u"Nowhere");
  // One byte short of a whole record, so the reader refuses it.
  EXPECT_EQ(w.Deliver(cmd::kStarSystemChanged, Bytes(moved).substr(0, 115)), 0);
  EXPECT_EQ(w.galaxy.StarSystems().size(), 10u) << "updates never resize the list";

  // 74: a line even when neither record lists the other, once; outside the list none.
  EXPECT_EQ(w.Deliver(cmd::kGalaxyLink, Bytes(int32_t(3)) + Bytes(int32_t(5))), 0);
  EXPECT_EQ(w.Deliver(cmd::kGalaxyLink, Bytes(int32_t(3)) + Bytes(int32_t(5))), 0);
  // The reversed pair is the same line, because a line's name puts the smaller index first.
  EXPECT_EQ(w.Deliver(cmd::kGalaxyLink, Bytes(int32_t(5)) + Bytes(int32_t(3))), 0);
  EXPECT_EQ(w.Deliver(cmd::kGalaxyLink, Bytes(int32_t(3)) + Bytes(int32_t(10))), 0);
  EXPECT_EQ(w.Deliver(cmd::kGalaxyLink, Bytes(int32_t(-1)) + Bytes(int32_t(3))), 0);
  // Only one of the two indexes is present, so no pair can be read and no line is drawn.
  EXPECT_EQ(w.Deliver(cmd::kGalaxyLink, Bytes(int32_t(3))), 0);
  ASSERT_EQ(w.galaxy.LineDirectory().size(), 1u);
  EXPECT_EQ(w.galaxy.LineDirectory().begin()->first, u"NLine3to5");
  EXPECT_FALSE(log.Has("NLine")) << "a line drawn again is no error: " << log.Added();
  EXPECT_EQ(w.Deliver(cmd::kRequestArmy, ""), -1) << "not a galaxy command";
}

TEST(Galaxy, ALinkLineIsPlacedInItsTileAtTheLengthOfTheLink) {
  GalaxyWorld w;
  std::vector<StarSystemRecord> systems = Row(2);
  systems[0] = System(0, 1700, 650, {1});
  systems[1] = System(1, 1900, 650);
  w.Deliver(cmd::kGalaxy, Join(systems));
  Vorn::SceneNode* tile = w.Map()->FindChild(u"LinkCutNode3_2");
  ASSERT_NE(tile, nullptr);
  // Lines hang under tile nodes, not directly under the map, so a line's position is relative to
  // its tile.
  EXPECT_EQ(tile->GetX(), 1600);
  EXPECT_EQ(tile->GetY(), 600);
  // The directory maps a line's name to the tile holding it, not to the line's own node.
  EXPECT_EQ(w.galaxy.LineDirectory().at(u"NLine0to1"), tile);
  Vorn::SceneNode* line = tile->FindChild(u"NLine0to1");
  ASSERT_NE(line, nullptr);
  // In map coordinates the line stands at about (1704.4, 655.4), a few pixels right of and below
  // system 0 at (1700, 650). The difference of screen positions is used so that the map's own
  // place drops out.
  EXPECT_NEAR(line->GetScreenXf() - tile->GetScreenXf(), 104.4f, 0.01f);
  EXPECT_NEAR(line->GetScreenYf() - tile->GetScreenYf(), 55.4f, 0.01f);
  Vorn::Sprite* sprite = Vorn::GetSceneManager().FindSprite(u"GLine0to1");
  ASSERT_NE(sprite, nullptr);
  // The systems are 200 pixels apart, but the fast square root behind IntDistance gives about
  // 204.8 for that gap, hence 205. An exact root would change this width.
  EXPECT_EQ(sprite->GetWidth(), 205u);
  EXPECT_FLOAT_EQ(sprite->GetScaleY(), 0.5f);
}

TEST(Galaxy, SystemsAtTheCoordinateBoundsAreDrawnScrolledAndEnteredSafely) {
  GalaxyWorld w;
  std::vector<StarSystemRecord> systems = {System(0, INT32_MIN, INT32_MIN, {1, 2}),
                                           System(1, INT32_MAX, INT32_MAX),
                                           System(2, INT32_MAX, INT32_MIN, {1}), System(3, 0, 0, {1})};
  systems[1].nationId = INT32_MAX;  // the largest nation id names a cell on the sheet
  systems[1].newbieFlag = 0;
  w.Deliver(cmd::kGalaxy, Join(systems));
  // The four are 0-1, 0-2, 1-2 and 1-3. The last two are listed only by the system with the higher
  // number, so a link from either end is enough.
  EXPECT_EQ(w.galaxy.LineDirectory().size(), 4u);
  const int32_t all[] = {0, 1, 2, 3};
  w.Deliver(cmd::kGalaxyMarks, Bytes(all));
  w.galaxy.ScrollMap(INT32_MIN, INT32_MIN);
  EXPECT_EQ(w.Map()->GetX(), INT32_MIN) << "the map's extent is held to 32 bits";
  // Two steps are needed: from INT32_MIN the first only brings x to -1, and the second would run
  // far past the limit and is stopped at 200.
  w.galaxy.ScrollMap(INT32_MAX, INT32_MAX);
  w.galaxy.ScrollMap(INT32_MAX, INT32_MAX);
  EXPECT_EQ(w.Map()->GetX(), 200);
  EXPECT_EQ(w.Map()->GetY(), 200);
  Vorn::GetEventManager().Post(u"Mouse Enter NIcon1", u"", true);
  Vorn::GetSceneManager().RenderFrame();
  EXPECT_EQ(w.Label(w.ui, u"Galaxy XY")->GetText(), u"X:2147483647, Y:2147483647");
}

// Each case is one system, and the table gives the look that its owner, flags and mark should
// produce together. Cells are 16 texels wide, so a step at 80 is cell 5, one at 192 is cell 12 and
// one at 16 is cell 1.
TEST(Galaxy, AnIconShowsItsOwnerMarksBattleAndHighlight) {
  GalaxyWorld w;
  struct Case {
    const char* what;
    int32_t owner;
    uint8_t newbie, battle, highlight;
    bool marked;
    int32_t cell;  // -1: stepping
    bool spins;
    std::vector<std::pair<int32_t, int32_t>> steps;
    bool aim;
  };
  // Nation 4 shows cell 5, one past its number, because cell 0 stands for no owner. A mark or the
  // newbie flag turns an owned icon to cell 1 and adds an aim, while a mark on an unowned one only
  // makes it spin. In battle the icon steps through its usual cells with cell 12 among them.
  const Case cases[] = {
      {"unowned", 0, 0, 0, 0, false, 0, false, {}, false},
      {"unowned marked spins", 0, 0, 0, 0, true, 0, true, {}, false},
      {"owned by nation 4", 4, 0, 0, 0, false, 5, false, {}, false},
      {"owned and marked", 4, 0, 0, 0, true, 1, false, {}, true},
      {"owned newbie system", 4, 1, 0, 0, false, 1, false, {}, true},
      {"unowned in battle blinks", 0, 0, 1, 0, false, -1, false, {{0, 0}, {192, 0}}, false},
      {"owned marked in battle", 4, 0, 1, 0, true, -1, false, {{80, 0}, {192, 0}, {16, 0}}, true},
      {"highlighted", 0, 0, 0, 1, false, 0, false, {}, false},
  };
  std::vector<StarSystemRecord> systems;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The system's index equals the case's number, so icon, mark and aim lookups below can use i
    // directly.
    StarSystemRecord s = System(int32_t(i), 50 * int32_t(i), 50);
    s.nationId = cases[i].owner;
    s.newbieFlag = cases[i].newbie, s.battleFlag = cases[i].battle, s.highlightFlag = cases[i].highlight;
    systems.push_back(s);
  }
  w.Deliver(cmd::kGalaxy, Join(systems));
  std::vector<int32_t> marks;
  for (size_t i = 0; i < std::size(cases); ++i)
    if (cases[i].marked) marks.push_back(int32_t(i));
  // Built from data() and the element count, since Bytes would copy the vector object itself.
  w.Deliver(cmd::kGalaxyMarks, std::string(reinterpret_cast<const char*>(marks.data()), marks.size() * 4));

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Vorn::Sprite* s = w.IconSprite(int32_t(i));
    ASSERT_NE(s, nullptr) << c.what;
    // A stepping icon's cell depends on how far its animation has run, so only its list of steps
    // is checked.
    if (c.cell >= 0) {
      EXPECT_EQ(Cell(s), c.cell) << c.what;
    }
    EXPECT_EQ(s->GetSpinSpeed() > 0, c.spins) << c.what;
    EXPECT_EQ(s->GetUVSteps(), c.steps) << c.what;
    EXPECT_EQ(s->IsZoomPulsing(), c.highlight != 0) << c.what;
    EXPECT_EQ(w.Map()->FindChild(u"aim" + Num(int32_t(i))) != nullptr, c.aim) << c.what;
  }
  Vorn::SceneNode* aim = w.Map()->FindChild(u"aim3");
  // The aim is set 8 pixels left of its system, which case 3 puts at x = 150.
  EXPECT_EQ(aim->GetX(), 150 - 8);

  // Unmarked again: the spin, the aim and the pulse go with a restyle.
  w.Deliver(cmd::kGalaxyUnmark, Bytes(int32_t(1)));
  w.Deliver(cmd::kGalaxyUnmark, Bytes(int32_t(3)));
  EXPECT_EQ(w.IconSprite(1)->GetSpinSpeed(), 0.0f);
  EXPECT_EQ(Cell(w.IconSprite(3)), 5);
  EXPECT_EQ(w.Map()->FindChild(u"aim3"), nullptr);
  // Command 73 replaces the whole record, so the update starts from a copy and changes only the
  // one flag.
  StarSystemRecord calm = systems[7];
  calm.highlightFlag = 0;
  w.Deliver(cmd::kStarSystemChanged, Bytes(calm));
  EXPECT_FALSE(w.IconSprite(7)->IsZoomPulsing());
}

TEST(Galaxy, TheLegendHasItsFirstRowsAndTakesNationsInRange) {
  GalaxyWorld w;
  const std::pair<int32_t, std::u16string> rows[] = {{0, u"Unowned"}, {1, u"Yours"},  {2, u"Your fleet"},
                                                     {3, u""},        {4, u"Battle"}, {5, u"Your battle"},
                                                     {14, u""}};
  for (const auto& [row, text] : rows) EXPECT_EQ(w.galaxy.LegendText(row), text) << row;
  // The legend's samples move like the icons they explain: row 2 spins like a marked unowned
  // system, and row 4 steps between two cells like an unowned one in battle.
  EXPECT_GT(Vorn::GetSceneManager().FindSprite(u"LegImg02")->GetSpinSpeed(), 0.0f);
  EXPECT_EQ(Vorn::GetSceneManager().FindSprite(u"LegImg04")->GetUVSteps().size(), 2u);

  w.galaxy.SetLegendEntry(3, 7, u"North");
  w.galaxy.SetLegendEntry(3, 8, u"South");  // replaced, not added
  // Rows run from 0 to 14, so 15 and -1 lie just outside and must create nothing.
  w.galaxy.SetLegendEntry(15, 1, u"Beyond");
  w.galaxy.SetLegendEntry(-1, 1, u"Before");
  EXPECT_EQ(w.galaxy.LegendText(3), u"South");
  Vorn::SceneNode* image = w.galaxy.Legend()->FindChild(u"LegImg3");
  ASSERT_EQ(image->SpriteCount(), 1);
  // The legend takes the cell itself, so 8 shows cell 8; the one added to an icon's owner is not
  // added here.
  EXPECT_EQ(Cell(Vorn::GetSceneManager().FindSprite(u"LegImg3")), 8);
  EXPECT_EQ(w.galaxy.Legend()->FindChild(u"LegLab15"), nullptr);
}

TEST(Galaxy, ScrollingKeepsTheMapNearTheView) {
  GalaxyWorld w;
  // No galaxy is delivered, so the extent that scrolling is limited by is set by hand.
  w.Map()->SetWidth(3000);
  w.Map()->SetHeight(1000);
  w.galaxy.ScrollMap(-5000, 0);
  // The limit is 200 - 3000: the last 200 pixels of the map stay in view however far it is pushed
  // left.
  EXPECT_EQ(w.Map()->GetX(), -2800);
  EXPECT_EQ(w.Map()->GetY(), 0);
  w.galaxy.ScrollMap(9000, 9000);
  // At the other end the map's left and top edges stop 200 pixels inside the view.
  EXPECT_EQ(w.Map()->GetX(), 200);
  EXPECT_EQ(w.Map()->GetY(), 200);
}

TEST(Galaxy, ClickingAnIconEntersItsSystemAndBadNumbersDoNothing) {
  GalaxyWorld w;
  // Static, so the keyboard is created and installed once for the whole process. The click handler
  // needs one to ask for the shift key.
  static Vorn::CKeyboard* keyboard = [] {
    Vorn::SetKeyboard(new Vorn::CKeyboard);
    return Vorn::GetKeyboard();
  }();
  ASSERT_NE(keyboard, nullptr);
  std::vector<StarSystemRecord> systems = Row(3);
  // The icon's name carries the position 2 while the record says 42, so mixing up the two would
  // show in the payload.
  systems[2].index = 42;  // the record's own index is what the server is sent
  w.Deliver(cmd::kGalaxy, Join(systems));
  Vorn::EventManager& events = Vorn::GetEventManager();

  // One past the end, negative, not a number, and too large for 32 bits: each must be rejected
  // before it is used as a position.
  for (const char16_t* bad : {u"NIcon3 Click", u"NIcon-1 Click", u"NIconx Click", u"NIcon99999999999 Click"})
    events.Post(bad, u"", true);
  plat::windows().setAsyncKey(16, true);
  events.Post(u"NIcon1 Click", u"", true);
  // Released at once, or the click on NIcon2 below would count as a shift-click too.
  plat::windows().setAsyncKey(16, false);
  EXPECT_TRUE(w.galaxy.IsVisible()) << "shift-click sends nothing";

  events.Post(u"NIcon2 Click", u"", true);
  std::optional<cvn::testserver::Message> enter = w.world.server->Expect(cmd::kEnterSystem);
  ASSERT_TRUE(enter.has_value());
  EXPECT_EQ(enter->payload, Bytes(int32_t(42)));
  EXPECT_FALSE(w.galaxy.IsVisible());
  // These nodes are siblings of the map under the interface root, so hiding the map's root alone
  // would leave them on screen.
  for (const char16_t* node :
       {u"Galaxy Legend", u"Galaxy Back", u"Galaxy Back Star", u"Galaxy XY", u"GalaxyCtrls"})
    EXPECT_FALSE(w.ui->FindChild(node)->IsVisible());
  // Waiting for a second message also covers the rejected clicks and the shift-click above, since
  // anything they had sent would reach the same server.
  EXPECT_FALSE(w.world.server->Expect(cmd::kEnterSystem, std::chrono::milliseconds(200)).has_value())
      << "one command for one good click";

  w.galaxy.Show();
  EXPECT_TRUE(w.ui->FindChild(u"Galaxy XY")->IsVisible());
}

TEST(Galaxy, HoveringNamesTheSystemAndTheMiddleButtonGoesHome) {
  GalaxyWorld w;
  Vorn::EventManager& events = Vorn::GetEventManager();
  std::vector<std::u16string> clicks;
  struct Recorder : Vorn::EventBase {
    std::vector<std::u16string>* out;
    int32_t OnEvent(const std::u16string& name, const std::u16string&) override {
      out->push_back(name);
      return 0;
    }
  } recorder;
  recorder.out = &clicks;
  // Registered for the last system's click only, so a click posted for another system would leave
  // the list empty.
  events.Register(u"NIcon39 Click", &recorder);

  events.Post(u"Galaxy Map MB Up", u"", true);  // an empty galaxy: nothing
  // The middle button queues a click instead of running it on the spot, so without this dispatch
  // the empty list would prove nothing.
  events.DispatchQueued();
  EXPECT_TRUE(clicks.empty());

  std::vector<StarSystemRecord> systems = Row(40);
  systems[5] = System(5, 300, 400);
  records::SetFieldText(systems[5].name, u"Vega");
  w.Deliver(cmd::kGalaxy, Join(systems));
  events.Post(u"Galaxy Map MB Up", u"", true);
  events.DispatchQueued();
  // Home is the last system in the list, here position 39 of 40.
  EXPECT_EQ(clicks, std::vector<std::u16string>{u"NIcon39 Click"});

  events.Post(u"Mouse Enter NIcon5", u"", true);
  Vorn::GUILabel* name = w.Label(w.Map(), u"LabelSolar");
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->IsVisible());
  EXPECT_EQ(name->GetText(), u"Vega");
  // The name stands 15 pixels right of the system's x, at the same height.
  EXPECT_EQ(name->GetX(), 315);
  EXPECT_EQ(name->GetY(), 400);
  EXPECT_EQ(w.Label(w.ui, u"Galaxy XY")->GetText(), u"X:300, Y:400");
  events.Post(u"Mouse Enter NIcon40", u"", true);
  EXPECT_EQ(name->GetText(), u"Vega") << "a number past the list changes nothing";
}

TEST(Galaxy, TheStarLayerTwinklesBetween72And100) {
  GalaxyWorld w;
  w.Deliver(cmd::kGalaxy, Join(Row(1)));
  EXPECT_FLOAT_EQ(w.galaxy.Interval(), 0.01f);
  std::vector<int32_t> seen;
  for (int i = 0; i < 8; ++i) {
    w.galaxy.OnTick(0.5f);  // 10 per tick
    seen.push_back(w.galaxy.StarTransparency());
  }
  // The value starts at 72 and turns only after a step has reached or passed a limit, so it
  // overshoots to 102 before coming back; at 72 it turns again.
  EXPECT_EQ(seen, (std::vector<int32_t>{82, 92, 102, 92, 82, 72, 82, 92}));
}

TEST(Galaxy, TheArrowPointsHomeOnceAskedAndFollowsTheTargetAcrossTheEdge) {
  GalaxyWorld w;
  w.galaxy.PointArrowAtHome();  // an empty galaxy: nothing
  EXPECT_FALSE(w.arrow.IsShown());

  // Home is the last system, 10 pixels left of the view.
  std::vector<StarSystemRecord> systems = Row(3);
  systems[2] = System(2, -10, 300);
  records::SetFieldText(systems[2].name, u"Home");
  w.Deliver(cmd::kGalaxy, Join(systems));
  // A mark of an owned system that is not a newbie system ends the wish to point home.
  StarSystemRecord owned = systems[1];
  owned.nationId = 3;
  w.Deliver(cmd::kStarSystemChanged, Bytes(owned));
  w.Deliver(cmd::kGalaxyMarks, Bytes(int32_t(1)));
  EXPECT_FALSE(w.arrow.IsShown());

  w.Deliver(cmd::kGalaxy, Join(systems));  // a rebuild asks again
  // System 0 has no owner, so marking it keeps the wish alive and brings the arrow up.
  w.Deliver(cmd::kGalaxyMarks, Bytes(int32_t(0)));
  ASSERT_TRUE(w.arrow.IsShown());
  Vorn::SceneNode* node = w.ui->FindChild(u"M874_Arrow");
  auto* label = dynamic_cast<Vorn::GUILabel*>(node->FindChild(u"M874_Arrow Lab"));
  // The language entry ends in \space, which is read as a blank between the caption and the
  // system's name.
  EXPECT_EQ(label->GetText(), u"Home: Home");
  EXPECT_EQ(w.arrow.Target().index, 2);

  // The view is 760 x 658 on a 1024 x 768 screen; the map stands at (0, 0).
  struct Case {
    int32_t tx, ty;
    bool visible;
    float ax, ay, rotation;
    int32_t labelX;
  };
  // The arrow's rotation is 0 for a target on the left, pi on the right and pi/2 below, so 0 does
  // not mean right as it does for AngleTo.
  const float pi = 3.14159265f;
  // The arrow stands 20 pixels from the target towards the view and is then held to the view's
  // edges: -10 gives 10, -100 gives -80 and so 0, and 900 gives 880 and so 760.
  const Case cases[] = {
      {-10, 329, true, 10, 329, 0, 45},        // just left: 20 pixels in
      {-100, 329, true, 0, 329, 0, 45},        // far left: at the edge
      {900, 329, true, 760, 329, pi, -45},     // right: the label goes to the left
      {380, 329, false, 0, 0, 0, 0},           // inside the margins: hidden
      {380, 1000, true, 380, 658, pi / 2, 45}  // below
  };
  for (const Case& c : cases) {
    StarSystemRecord target = System(2, c.tx, c.ty);
    w.Deliver(cmd::kStarSystemChanged, Bytes(target));
    // The target is chosen again after its record has moved, and the tick then places the arrow
    // before anything is read.
    w.arrow.PointAt(2, u"");
    w.arrow.OnTick(0.01f);
    EXPECT_EQ(node->IsVisible(), c.visible) << c.tx << "," << c.ty;
    // A hidden arrow's position means nothing, so the zeros in that row are not compared.
    if (!c.visible) continue;
    EXPECT_FLOAT_EQ(float(node->GetX()), c.ax) << c.tx << "," << c.ty;
    EXPECT_FLOAT_EQ(float(node->GetY()), c.ay) << c.tx << "," << c.ty;
    EXPECT_NEAR(Vorn::GetSceneManager().FindSprite(u"M874_Arrow Sprite2")->GetRotation(), c.rotation, 1e-4)
        << c.tx << "," << c.ty;
    EXPECT_EQ(label->GetX(), c.labelX) << c.tx << "," << c.ty;
  }

  w.arrow.PointAt(99, u"");
  EXPECT_EQ(w.arrow.Target().index, 2) << "past the end: the last system";
  w.arrow.Hide();
  EXPECT_FALSE(w.arrow.IsShown());
  EXPECT_FALSE(node->IsVisible());
}

}  // namespace
