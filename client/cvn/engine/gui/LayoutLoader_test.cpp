// The layout loader: controls and their properties from layout documents, includes,
// language references, the load counter, every error the loader reports, and hostile
// documents that must end with the loader's error.
#include "client/cvn/engine/gui/LayoutLoader.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "client/cvn/engine/gui/GUIButton.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/gui/testing/GuiTestKit.h"
#include "client/cvn/engine/scene/Sprite.h"
#include "client/cvn/engine/xml/LayoutAttributes.h"

namespace Vorn {
namespace {

using testing::EventRecorder;
using testing::GuiWorld;
using Names = std::vector<std::u16string>;

// Loads layout documents written as strings into a small test world and checks what comes of them:
// scene nodes, message boxes, queued events, log lines and reported problems. Each test starts
// from a node "UI" under the world's root; Load builds below that node, and Find walks down from
// it by name. Boxes empties the list it reads, so each check sees only the boxes raised since the
// previous one. Problems instead gather in the fixture over the whole test. Pictures and fragments
// must be added to the world before the load that names them.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui = world.Root().CreateChild(u"UI");
    world.AddPicture("\\UI\\Default\\Img\\common.bmp", 128);
    world.AddPicture("\\UI\\Default\\Img\\b.bmp", 32);
    world.AddPicture("\\abs\\x.bmp", 16);
    SetLayoutProblemSink([this](const LayoutProblem& p) { problems.push_back(p); });
  }
  // The sink set in SetUp holds a pointer to this fixture, so it is taken out here; left in place,
  // a later problem would be pushed into a destroyed vector.
  void TearDown() override { SetLayoutProblemSink({}); }
  // The default name matters: relative image and include paths resolve against its folder
  // "\UI\Default\", and most error boxes quote it.
  bool Load(const std::string& text, const std::u16string& name = u"\\UI\\Default\\Test.xml") {
    return LoadLayoutText(ui, name, text);
  }
  // The first missing step gives null, which is carried through the rest of the path. A node of
  // another type gives null too, so checks that a control is absent are strongest with plain
  // SceneNode. An empty path gives the "UI" node itself.
  template <class T = SceneNode>
  T* Find(std::initializer_list<std::u16string> path) {
    SceneNode* n = ui;
    for (const auto& p : path) n = n ? n->FindChild(p) : nullptr;
    return dynamic_cast<T*>(n);
  }
  // Joins each box as "caption: text" and clears the platform's list, so a second call returns
  // only newer boxes.
  std::vector<std::u16string> Boxes() {
    std::vector<std::u16string> out;
    for (const auto& b : plat::messageBoxes()) out.push_back(b.caption + u": " + b.text);
    plat::clearMessageBoxes();
    return out;
  }

  GuiWorld world;
  // A node in the world's tree; the fixture never deletes it.
  SceneNode* ui = nullptr;
  std::vector<LayoutProblem> problems;
};

TEST_F(LoaderTest, ControlsAreBuiltInDocumentOrderWithTheirPropertiesAndLoadEvents) {
  // The recorder is created before the load and names all four controls, so it catches every load
  // event and the order they come in.
  EventRecorder loads{u"Win Load", u"Ok Load", u"Caption Load", u"Back Load"};
  ASSERT_TRUE(Load(R"(<?xml version="1.0"?>
<!-- a comment -->
<UI>
  <Plane name="Win" left="50%" top="10" align="center" penetr="1">
    <Image img="Img\b.bmp"><ZOrder z="0.25"/></Image>
    <Visible value="1"/>
    <Unknown/>
    <SubLayers>
      <Button name="Ok" left="4" top="5" align="lefttop">
        <Image img="\abs\x.bmp"><RECT left="0" top="0" right="8" bottom="4" maxwidth="40" maxheight="20"/></Image>
        <Visible value="1"/>
      </Button>
      <Label name="Caption" autosize="true"><Text>LNG(GREET) and LNG(GREET)</Text><RECT left="1" top="2" right="0" bottom="0"/></Label>
    </SubLayers>
  </Plane>
  <Plane name="Back"/>
</UI>)"));
  auto* win = Find<GUIPlane>({u"Win"});
  ASSERT_NE(win, nullptr);
  EXPECT_TRUE(win->IsVisible());
  EXPECT_FALSE(win->IsMouseEnabled()) << "penetr 1";
  // The position is kept as the expression from the document, not as a number worked out once.
  EXPECT_EQ(win->GetXExpr(), "50%");
  EXPECT_EQ(win->GetAnchor(), kAnchorCentre);
  EXPECT_EQ(win->GetImage(0)->GetFile(), u"\\UI\\Default\\Img\\b.bmp") << "relative to the layout's folder";
  EXPECT_FLOAT_EQ(win->GetImage(0)->GetQuad().Depth(), 0.25f);
  auto* ok = Find<GUIButton>({u"Win", u"Ok"});
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->IsMouseEnabled()) << "penetr absent: a mouse target";
  EXPECT_EQ(ok->GetImage(0)->GetFile(), u"\\abs\\x.bmp");
  // The RECT cuts an 8 by 4 piece out of the picture, and maxwidth and maxheight then stretch it
  // to 40 by 20.
  EXPECT_EQ(ok->GetImage(0)->GetWidth(), 40u) << "shown at maxwidth x maxheight";
  EXPECT_EQ(ok->GetImage(0)->GetHeight(), 20u);
  // A child's left counts from its parent: left 4 with "lefttop" lies 4 to the right of the
  // window's own edge.
  EXPECT_EQ(ok->GetScreenX(), win->GetScreenX() + 4);
  auto* caption = Find<GUILabel>({u"Win", u"Caption"});
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetText(), u"Hello and LNG(GREET)") << "only the first reference is expanded";
  EXPECT_TRUE(caption->IsVisible()) << "labels start visible";
  EXPECT_TRUE(caption->LayerKeys().empty()) << "penetr absent on a label: out of the mouse tests";
  // The expanded text "Hello and LNG(GREET)" has 5 + 1 + 3 + 1 + 10 = 20 characters, each one
  // glyph advance wide.
  EXPECT_EQ(caption->GetWidth(), uint32_t(20 * testing::kGlyphAdvance))
      << "RECT right below left gives 0, then auto-size";
  auto* back = Find<GUIPlane>({u"Back"});
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->IsVisible()) << "controls start hidden";
  // This must come before Take, which is what lets the queued events through.
  EXPECT_TRUE(loads.seen.empty()) << "load events are queued";
  // Children come before their parent, because a control's event is posted only after its
  // SubLayers are built; "Back" follows as the next control of the outer level.
  EXPECT_EQ(loads.Take(), (Names{u"Ok Load", u"Caption Load", u"Win Load", u"Back Load"}));
  EXPECT_TRUE(problems.empty());
}

TEST_F(LoaderTest, ImageChildrenSetTheLayerAndTheWholeControl) {
  ASSERT_TRUE(Load(R"(<UI><Plane name="P">
    <Image img="Img\b.bmp"><Anim horiz="2" vert="2"/><Color r="0" g="255" b="0" a="30"/><Rota r="0.5"/><Visible value="0"/></Image>
    <Image img="Img\b.bmp"><Anim horiz="4" vert="0"/><RECT left="0" top="0" right="16" bottom="8"/><Color r="300"/></Image>
    <Image img="Img\b.bmp"><ZOrder z="0.2"/></Image>
    <Image img="Img\b.bmp"/>
  </Plane></UI>)"));
  auto* p = Find<GUIPlane>({u"P"});
  // All four Image elements make a layer, including the one with vert 0 and the one with a colour
  // value of 300.
  ASSERT_EQ(p->SpriteCount(), 4);
  // Horiz 2 times vert 2 gives 4 frames.
  EXPECT_EQ(p->GetImage(0)->GetFrameCount(), 4u);
  // Visible inside an Image hides that layer only, not the control.
  EXPECT_FALSE(p->GetImage(0)->IsShown());
  EXPECT_EQ(p->GetImage(0)->GetTransparency(), 30);
  EXPECT_FLOAT_EQ(p->GetImage(0)->GetRotation(), 0.5f);
  // The rectangle runs from 0 to 16, so the width is 16 rather than the picture's full 32.
  EXPECT_EQ(p->GetImage(1)->GetWidth(), 16u) << "Anim with vert 0 falls back to the rectangle";
  EXPECT_TRUE(p->GetImage(1)->IsShown());
  // Layer 2 asked for 0.2, but the fourth Image has no ZOrder and puts the whole control at 0.5,
  // so the last Image decides.
  EXPECT_FLOAT_EQ(p->GetImage(2)->GetQuad().Depth(), 0.5f)
      << "each Image sets the depth of the whole control";
}

TEST_F(LoaderTest, EventsBindActionsAndAutoCloseUnloadsTheControl) {
  EventRecorder events{u"Dlg UnLoad", u"Dlg Click"};
  ASSERT_TRUE(Load(R"(<UI><Plane name="Dlg"><Visible value="1"/>
    <Events><e event="Go" act="OnClick"/><e event="" act="Hide"/><e act="Hide"/><x event="Go2" act="Hide"/></Events>
    <AutoClose DefaultButton="Yes" CancelButton="No"/>
  </Plane></UI>)"));
  // Only the entry without an event attribute raises a box. The one with an empty event is dropped
  // silently, as the check for an empty action name below shows.
  ASSERT_EQ(Boxes(), (Names{u"GUI XML File Error: Some GUI Plant e lacks 'event' attribute"}));
  auto* dlg = Find<GUIPlane>({u"Dlg"});
  EXPECT_EQ(dlg->Actions().count(u"Go"), 1u);
  EXPECT_EQ(dlg->Actions().count(u"Go2"), 1u) << "any tag inside Events binds";
  EXPECT_EQ(dlg->Actions().count(u""), 0u);
  // DefaultButton "Yes" binds both the button's click and Enter; CancelButton "No" binds its click
  // and Esc.
  for (const char16_t* e : {u"Yes Click", u"Enter Key Down", u"No Click", u"Esc Key Down"})
    EXPECT_EQ(dlg->Actions().count(e), 1u);
  // The post is only queued; Take then dispatches it, the OnClick action runs, and "Dlg Click" is
  // recorded.
  GetEventManager().Post(u"Go", {}, false);
  EXPECT_EQ(events.Take(), Names{u"Dlg Click"});
  GetEventManager().Post(u"Esc Key Down", {}, false);
  EXPECT_EQ(events.Take(), Names{u"Dlg UnLoad"});
  // The control has left the tree by now, so it is looked up again by name instead of through the
  // old dlg pointer.
  EXPECT_EQ(Find<GUIPlane>({u"Dlg"}), nullptr);
}

TEST_F(LoaderTest, TipsExpandTheirFirstLanguageReferenceAndShowOnMouseMove) {
  // The second Tips element has no value and must leave the text set by the first in place.
  ASSERT_TRUE(
      Load(R"(<UI><Plane name="T"><Tips value="LNG(TIP_KEY) LNG(TIP_KEY) 舰"/><Tips/></Plane></UI>)"));
  auto* t = Find<GUIPlane>({u"T"});
  EXPECT_EQ(t->GetTips(), u"Fleet LNG(TIP_KEY) \u8230") << "UTF-8, first reference only";
  EXPECT_NE(GetSceneManager().FindSprite(u"GlobalTipsBackSprite"), nullptr);
}

TEST_F(LoaderTest, LabelsReadTheirAttributesAndChildren) {
  ASSERT_TRUE(Load(R"(<UI>
    <Label name="Tags" partcolor="true"><RECT left="10" top="20" right="210" bottom="40"/><Text>[c,255,0,0]R[/c]x</Text></Label>
    <Label name="Plain"><Text>[c,255,0,0]R[/c]</Text><Visible value="0"/></Label>
    <Label name="Wrap" multiline="true" center="right" penetr="0"><RECT left="0" top="0" right="40" bottom="100"/><Text>abcd efgh</Text></Label>
    <Label name="Mid" center="true"><RECT left="0" top="0" right="100" bottom="20"/><Text>ab</Text><Color r="10" g="20" b="30" a="40"/></Label>
    <Label name="Empty"><Text></Text></Label>
  </UI>)"));
  auto* tags = Find<GUILabel>({u"Tags"});
  // With partcolor the tags are taken out of the text, so "[c,255,0,0]R[/c]x" leaves "Rx".
  EXPECT_EQ(tags->GetText(), u"Rx");
  EXPECT_EQ(tags->GetScreenX(), 10);
  // The width is right minus left: 210 - 10 = 200.
  EXPECT_EQ(tags->GetWidth(), 200u);
  EXPECT_EQ(Find<GUILabel>({u"Plain"})->GetText(), u"[c,255,0,0]R[/c]") << "colour tags only with partcolor";
  EXPECT_FALSE(Find<GUILabel>({u"Plain"})->IsVisible());
  auto* wrap = Find<GUILabel>({u"Wrap"});
  // The value "right" of center selects right alignment in place of centring, so the two flags
  // exclude each other here.
  EXPECT_TRUE(wrap->GetRightAligned());
  EXPECT_FALSE(wrap->GetCentered());
  // Glyph 5 is the "e" of "abcd efgh", counting the space as glyph 4. Its y of one glyph height
  // shows that the 40 wide label wrapped the second word.
  EXPECT_EQ(wrap->Glyphs()[5].y, testing::kGlyphHeight);
  // An explicit penetr "0" enters the label for mouse tests, unlike a label without the attribute,
  // whose keys stay empty.
  EXPECT_EQ(wrap->LayerKeys().count(254), 1u);
  EXPECT_TRUE(Find<GUILabel>({u"Mid"})->GetCentered());
  EXPECT_TRUE(Find<GUILabel>({u"Empty"})->GetText().empty());
}

TEST_F(LoaderTest, IncludesInsertTheirElementsWithThisSubstituted) {
  world.AddText("\\UI\\Default\\frag.xml", R"(<Include>
    <Image img="$this.name.bmp"/>
    <Events><e event="$this.name Go" act="Hide"/></Events>
    <SubLayers><Label name="Size"><Text>$this.width x $this.height</Text></Label></SubLayers>
    <Plane name="Ignored"/>
  </Include>)");
  world.AddPicture("\\UI\\Default\\ComOk.bmp", 16);
  // The button's own Image stands before the Include, so the button already has a size when the
  // fragment is read. The second Include, directly under UI, has no control to apply to.
  ASSERT_TRUE(Load(R"(<UI><Button name="ComOk"><Image img="Img\b.bmp"/><Include file="frag.xml"/></Button>
                      <Include file="frag.xml"/></UI>)"));
  auto* ok = Find<GUIButton>({u"ComOk"});
  // One layer comes from the button's own Image and one from the fragment.
  ASSERT_EQ(ok->SpriteCount(), 2);
  EXPECT_EQ(ok->GetImage(1)->GetFile(), u"\\UI\\Default\\ComOk.bmp");
  EXPECT_EQ(ok->Actions().count(u"ComOk Go"), 1u);
  ASSERT_NE(Find<GUILabel>({u"ComOk", u"Size"}), nullptr);
  // The button is 32 by 32 from b.bmp. The fragment's own Image is only 16 wide, but the
  // substitution is made before that Image is applied.
  EXPECT_EQ(Find<GUILabel>({u"ComOk", u"Size"})->GetText(), u"32 x 32")
      << "the size when the Include is read";
  EXPECT_EQ(Find<SceneNode>({u"ComOk", u"Ignored"}), nullptr) << "controls directly in a fragment do nothing";
  EXPECT_EQ(ui->ChildCount(), 1) << "an Include directly under UI does nothing";
  EXPECT_TRUE(problems.empty());
}

TEST_F(LoaderTest, CountIsReplacedOnlyWhenLoadingUnderAParent) {
  const std::string text = R"(<UI><Plane name="CommonDialog<COUNT>"/></UI>)";
  // The counter belongs to the whole process and other tests advance it too, so the expected names
  // are worked out from its value now.
  const int32_t before = GetLayoutLoadCounter();
  ASSERT_TRUE(Load(text));
  ASSERT_TRUE(Load(text));
  EXPECT_NE(ui->FindChild(u"CommonDialog" + IntToWString(before + 1)), nullptr);
  EXPECT_NE(ui->FindChild(u"CommonDialog" + IntToWString(before + 2)), nullptr);
  EXPECT_TRUE(LoadLayoutText(nullptr, u"NoParent", text)) << "parses, builds nothing";
  // Only the two loads under a parent counted; the one with a null parent left the counter alone.
  EXPECT_EQ(GetLayoutLoadCounter(), before + 2);
}

TEST_F(LoaderTest, PositionsNeedAnAlignAndMapItsKeywords) {
  ASSERT_TRUE(Load(R"(<UI>
    <Plane name="A" left="10" top="20" align="rightbottom"/>
    <Plane name="B" left="10%" top="5" align="screen"/>
    <Plane name="C" left="10" top="20" align="sideways"/>
    <Plane name="D" left="10" top="20"/>
    <Plane name="E" left="10"/>
  </UI>)"));
  EXPECT_EQ(Find<GUIBase>({u"A"})->GetAnchor(), kAnchorBottomRight);
  EXPECT_EQ(Find<GUIBase>({u"B"})->GetAnchor(), kAnchorScreen);
  // 10% of a width of 1024 is 102.4, and the fraction is kept.
  EXPECT_EQ(Find<GUIBase>({u"B"})->GetScreenXf(), 102.4f);
  // An unknown keyword falls back to the top left anchor, yet left and top still apply.
  EXPECT_EQ(Find<GUIBase>({u"C"})->GetAnchor(), kAnchorTopLeft);
  EXPECT_EQ(Find<GUIBase>({u"C"})->GetScreenX(), 10);
  EXPECT_EQ(Find<GUIBase>({u"D"})->GetScreenX(), 0) << "no align: the default position";
  // There is only one box, and it is for "D". "E" has no top, so its align is never asked for.
  EXPECT_EQ(Boxes(), (Names{u"GUI XML File Error: \\UI\\Default\\Test.xml Plane lacks 'align' attribute"}));
  EXPECT_EQ(Find<GUIBase>({u"E"})->GetScreenX(), 0) << "left alone does not place";
  EXPECT_EQ(LayoutAnchor("lefttop"), 0);
  EXPECT_EQ(LayoutAnchor("leftbottom"), 1);
  EXPECT_EQ(LayoutAnchor("righttop"), 3);
}

TEST_F(LoaderTest, EveryLoaderErrorIsReportedAndLeavesWhatTheFormatSays) {
  const std::u16string loadError = u"UI Error: \\UI\\Default\\Test.xml page could not be read";
  // No UI root, or text that does not parse: a box, nothing built.
  EXPECT_FALSE(Load(R"(<Screen><Plane name="A"/></Screen>)"));
  // The Plane is not closed before UI ends, so the text does not parse.
  EXPECT_FALSE(Load(R"(<UI><Plane name="A"></UI>)"));
  EXPECT_EQ(Boxes(), (Names{loadError, loadError}));
  EXPECT_EQ(ui->ChildCount(), 0);

  // A control without its name ends its level; the enclosing level goes on.
  ASSERT_TRUE(Load(R"(<UI>
    <Plane name="Outer"><SubLayers><Plane name="In1"/><Plane/><Plane name="In2"/></SubLayers></Plane>
    <Plane name="After"/>
  </UI>)"));
  EXPECT_EQ(Boxes(), (Names{u"GUI XML File Error: \\UI\\Default\\Test.xml Plane lacks 'name' attribute"}));
  EXPECT_NE(Find<SceneNode>({u"Outer", u"In1"}), nullptr);
  // "In2" stands after the nameless Plane, so the level ended before reaching it, while "In1" had
  // already been built.
  EXPECT_EQ(Find<SceneNode>({u"Outer", u"In2"}), nullptr);
  EXPECT_NE(Find<SceneNode>({u"After"}), nullptr);

  // A duplicate name: two red lines, the first control untouched, no load event.
  GetEventManager().DispatchQueued();
  // The queue was emptied just above; otherwise the "After Load" event of the earlier load would
  // reach this recorder and fail the check.
  EventRecorder loads{u"After Load"};
  world.AddPicture("\\UI\\Default\\Img\\c.bmp", 8);
  ASSERT_TRUE(Load(
      R"(<UI><Plane name="After"><Image img="Img\c.bmp"/><SubLayers><Plane name="Kid"/></SubLayers></Plane></UI>)"));
  EXPECT_TRUE(loads.Take().empty());
  // The first "After" had no image, so a count of 0 shows that the duplicate's Image was not added
  // to it.
  EXPECT_EQ(Find<GUIPlane>({u"After"})->SpriteCount(), 0);
  EXPECT_EQ(Find<SceneNode>({u"After", u"Kid"}), nullptr);
  const std::string log = world.LogAdded();
  EXPECT_NE(log.find("Node \"After\" 已经创建"), std::string::npos);
  EXPECT_NE(log.find("该界面控件名已经存在：After"), std::string::npos);

  // An include that does not parse, or has another root: a red line, nothing included.
  world.AddText("\\UI\\Default\\bad.xml", "<Include><Image img=\"x\"></Include>");
  // This fragment parses but its root is not Include. Its Visible element would show the plane if
  // it were applied, which the check for a hidden plane rules out.
  world.AddText("\\UI\\Default\\other.xml", "<Fragment><Visible value=\"1\"/></Fragment>");
  ASSERT_TRUE(Load(
      R"(<UI><Plane name="Inc"><Include file="bad.xml"/><Include file="other.xml"/><Include/></Plane></UI>)"));
  EXPECT_FALSE(Find<GUIPlane>({u"Inc"})->IsVisible());
  EXPECT_EQ(Boxes(), (Names{u"GUI XML File Error: \\UI\\Default\\Test.xml Include lacks 'file' attribute"}));
  const std::string later = world.LogAdded();
  // Both bad fragments log the same words, so the second search starts one character past the
  // first match to prove that there are two lines.
  size_t first = later.find("\\UI\\Default\\Test.xml Include XMLError");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(later.find("\\UI\\Default\\Test.xml Include XMLError", first + 1), std::string::npos);

  // Image without img: a box, the layer missing.
  ASSERT_TRUE(Load(R"(<UI><Plane name="NoImg"><Image/></Plane></UI>)"));
  EXPECT_EQ(Boxes(), (Names{u"GUI XML File Error: \\UI\\Default\\Test.xml Image lacks 'img' attribute"}));
  EXPECT_EQ(Find<GUIPlane>({u"NoImg"})->SpriteCount(), 0);

  // A List needs its item template.
  ASSERT_TRUE(Load(R"(<UI><List name="L"/><ScrollBar name="S"/></UI>)"));
  // The ScrollBar raises no box, since the level ended at the List before it.
  EXPECT_EQ(Boxes(), (Names{u"GUI XML File Error: \\UI\\Default\\Test.xml List lacks 'itemxml' attribute"}));
  EXPECT_EQ(Find<SceneNode>({u"S"}), nullptr) << "a level ends at the missing attribute";
  // Each error reached the problem sink with its element.
  ASSERT_FALSE(problems.empty());
  // Problems were collected through the whole test, so the last entry belongs to the last failing
  // load.
  EXPECT_EQ(problems.back().element, "List");
  EXPECT_GT(problems.back().line, 0);
}

// ---- hostile documents ----------------------------------------------------------------

TEST_F(LoaderTest, HostileDocumentsEndWithTheLoadersError) {
  const std::u16string loadError = u"UI Error: \\UI\\Default\\Test.xml page could not be read";
  std::string deep = "<UI>";
  // This opens 1 + 2 * 10000 = 20001 elements, one inside the other, and closes none.
  for (int i = 0; i < 10000; ++i) deep += "<Plane name=\"p\"><SubLayers>";
  EXPECT_FALSE(Load(deep));
  std::string huge = "<UI><Plane name=\"";
  // The name is 100 * 1048576 = 104857600 bytes long. The document is otherwise well formed, so it
  // is the limit on size that refuses it.
  huge.append(size_t(100) << 20, 'x');
  huge += "\"/></UI>";
  EXPECT_FALSE(Load(huge));
  std::string quoted = "<UI><Plane a=x\"";  // a stray quote must not hide the nesting behind it
  for (int i = 0; i < 10000; ++i) quoted += "<a>";
  EXPECT_FALSE(Load(quoted));
  // Each refused document raises exactly one box.
  EXPECT_EQ(Boxes(), (Names{loadError, loadError, loadError}));
  EXPECT_EQ(ui->ChildCount(), 0);
}

TEST_F(LoaderTest, IncludeRingsStopAtTheIncludeBudget) {
  // Each expansion binds one more action to "E" before including itself again, so the number of
  // bindings equals the number of fragments expanded.
  world.AddText("\\UI\\Default\\self.xml",
                R"(<Include><Events><e event="E" act="Hide"/></Events><Include file="self.xml"/></Include>)");
  // Two includes of pong, each leading back to ping, double the work on every round: 1, 2, 4, 8. A
  // limit on nesting alone would still allow a huge number of fragments, so the total has to be
  // bounded.
  world.AddText("\\UI\\Default\\ping.xml",
                R"(<Include><Include file="pong.xml"/><Include file="pong.xml"/></Include>)");
  world.AddText("\\UI\\Default\\pong.xml", R"(<Include><Include file="ping.xml"/></Include>)");
  ASSERT_TRUE(Load(
      R"(<UI><Plane name="Self"><Include file="self.xml"/></Plane><Plane name="Ring"><Include file="ping.xml"/></Plane></UI>)"));
  // Actions holds several entries under one event name, so count gives the number of expansions.
  EXPECT_EQ(Find<GUIPlane>({u"Self"})->Actions().count(u"E"), size_t(kMaxLayoutIncludes));
  EXPECT_NE(world.LogAdded().find("Include XMLError"), std::string::npos);
  // "Self" has used up the budget of this load, yet the next control is still built, only without
  // its fragments.
  EXPECT_NE(Find<GUIPlane>({u"Ring"}), nullptr);

  // The readers called on their own keep the same bound.
  TiXmlDocument doc;
  doc.Parse(R"(<Plane><Include file="self.xml"/></Plane>)");
  auto* direct = static_cast<GUIPlane*>(ui->AddChild(u"Direct", new GUIPlane()));
  // No load surrounds this call, so the reader must keep the bound itself, and it starts again
  // from a full budget. The layout name is passed so that "self.xml" resolves to the same folder.
  ReadPlaneProperties(direct, doc.RootElement(), u"\\UI\\Default\\Test.xml");
  EXPECT_EQ(direct->Actions().count(u"E"), size_t(kMaxLayoutIncludes));
}

TEST_F(LoaderTest, OutOfRangeValuesAreHeldWithinTheScene) {
  // The numbers sit at or just past the limits of 32-bit integers, such as 2147483648 and
  // -2147483649%, along with a float too large to hold and a nan.
  ASSERT_TRUE(Load(R"(<UI>
    <Plane name="P" left="99999999999999999999" top="-2147483649%" align="center"><Visible value="1"/>
      <Image img="Img\b.bmp"><RECT left="-2147483648" top="0" right="2147483647" bottom="8" maxwidth="2147483647" maxheight="-2147483648"/>
        <Color r="-5" g="2147483648" b="0" a="2147483647"/><ZOrder z="1e999"/><Rota r="nan"/>
        <Anim horiz="2147483648" vert="-1"/><Play name="x" count="2147483648"/><Filter value="2147483647" mip="7"/></Image>
      <Image img="Img\b.bmp"><Anim horiz="2147483647" vert="2147483647"/></Image>
    </Plane>
    <Label name="L"><RECT left="2147483647" top="-2147483648" right="-5" bottom="2147483647"/></Label>
  </UI>)"));
  auto* p = Find<GUIPlane>({u"P"});
  ASSERT_NE(p, nullptr);
  // A comparison with nan is false, so these checks also fail if a position turns into nan.
  EXPECT_LE(std::abs(p->GetScreenXf()), 4e6f);
  EXPECT_LE(std::abs(p->GetScreenYf()), 4e6f);
  // The limit is 2097152, far below the 2147483647 that the document asks for.
  EXPECT_LE(p->GetWidth(), 1u << 21);
  auto* l = Find<GUILabel>({u"L"});
  EXPECT_LE(std::abs(l->GetScreenXf()), 1e6f);
  // No assertion follows the drawing; the test is that a frame with these values runs to its end.
  world.Device()->beginScene();
  world.Root().Draw();
  world.Device()->endScene();
}

}  // namespace
}  // namespace Vorn
