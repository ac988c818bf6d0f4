// Scene nodes: tree operations, anchors and positions, growth, drawing order read back
// as pixels, visibility, propagation, the colour pulse and tiling link nodes.
#include "client/cvn/engine/scene/SceneNode.h"

#include <gtest/gtest.h>

#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/testing/SceneTestKit.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/core/Clock.h"
#include "platform/shell/Shell.h"

namespace Vorn {
namespace {

// A registered untextured rectangle of one colour, attached to a node.
Sprite* Box(SceneNode* node, const std::u16string& name, int w, int h, int r, int g, int b) {
  // The sprite is added to the scene manager before it is attached, and the pointer that comes
  // back is the one to use. LoadRect takes its edges as left, right, top, bottom, so w and h stand
  // second and fourth.
  Sprite* s = GetSceneManager().AddSprite(name, new Sprite());
  s->LoadRect(u"", 0, w, 0, h, false, false);
  s->SetColor(r, g, b);
  node->AttachSprite(s);
  return s;
}

// The node is 40 by 20 and is placed at (100, 50), so each row is that point less the anchor's
// offset: the centre gives 100 - 20 = 80 and 50 - 10 = 40. Anchor 5 takes screen coordinates, so
// the parent's (10, 10) comes off and leaves (90, 40). The values 9 and -1 name no anchor and act
// as top-left.
TEST(SceneNodePosition, AnchorsPlaceTheNamedPointOfTheNode) {
  struct Case {
    int32_t anchor;
    float x, y;
  } cases[] = {{0, 100, 50}, {1, 100, 30}, {2, 80, 40}, {3, 60, 50},  {4, 60, 30},
               {5, 90, 40},  {6, 80, 30},  {7, 80, 50}, {9, 100, 50}, {-1, 100, 50}};
  for (const Case& c : cases) {
    SceneNode parent;
    parent.SetPosition(10, 10, 0);
    SceneNode* n = parent.CreateChild(u"n");
    // The size comes before SetPosition, because the anchor offsets are worked out from it.
    n->SetWidth(40);
    n->SetHeight(20);
    n->SetPosition(100, 50, c.anchor);
    EXPECT_FLOAT_EQ(float(n->GetX()), c.x) << "anchor " << c.anchor;
    EXPECT_FLOAT_EQ(float(n->GetY()), c.y) << "anchor " << c.anchor;
    EXPECT_EQ(n->GetScreenX(), 10 + int(c.x)) << "anchor " << c.anchor;
    EXPECT_EQ(n->GetScreenY(), 10 + int(c.y)) << "anchor " << c.anchor;
  }
  // Without a parent, the screen position is simply the node's own position.
  SceneNode root;
  root.SetPosition(7, 3, 0);
  EXPECT_EQ(root.GetScreenX(), 7);
  EXPECT_EQ(root.GetScreenY(), 3);
}

// The child is placed first, so its screen position can only come right if each later change to
// the parent is carried down. Scales are percentages and act on the child's offset: 100 + 10 * 2 =
// 120 across and 200 + 4 * 0.5 = 202 down.
TEST(SceneNodePosition, PlacingAParentMovesTheWholeSubtreeWithItsScale) {
  SceneNode root;
  SceneNode* a = root.CreateChild(u"a");
  SceneNode* b = a->CreateChild(u"b");
  b->SetPosition(10, 4, 0);
  a->SetPosition(100, 200, 0);
  EXPECT_EQ(b->GetScreenX(), 110);
  EXPECT_EQ(b->GetScreenY(), 204);
  a->SetScale(200, 50);
  EXPECT_EQ(b->GetScreenX(), 120);
  EXPECT_EQ(b->GetScreenY(), 202);
}

TEST(SceneNodeTree, NamesArePrioritiesAreGivenInOrderAndDuplicatesAreRefused) {
  SceneNode root;
  SceneNode* a = root.CreateChild(u"a");
  SceneNode* b = root.CreateChild(u"b");
  EXPECT_EQ(a->GetPriority(), 0);
  EXPECT_EQ(b->GetPriority(), 1);
  EXPECT_EQ(root.CreateChild(u"a"), nullptr);
  // AddChild takes ownership even when it refuses the node, so the caller must neither keep nor
  // delete the pointer it passed in.
  EXPECT_EQ(root.AddChild(u"a", new SceneNode()), nullptr);  // the refused node is deleted
  EXPECT_EQ(root.FindChild(u"a"), a);
  EXPECT_EQ(root.FindChild(u"A"), nullptr) << "names are case-sensitive";
  EXPECT_EQ(root.AddChild(u"x", nullptr), nullptr);

  EXPECT_FALSE(root.RemoveChildByName(u"zz"));
  EXPECT_EQ(root.MoveChild(u"zz", a), nullptr);
  // Moving keeps the same object: b stays valid and only its parent changes, which also takes it
  // out of root's count.
  EXPECT_EQ(root.MoveChild(u"b", a), b);
  EXPECT_EQ(b->GetParent(), a);
  EXPECT_EQ(root.ChildCount(), 1);
  EXPECT_EQ(a->FindChild(u"b"), b);

  a->CreateChild(u"c");
  b->Rename(u"d");
  EXPECT_EQ(a->FindChild(u"d"), b);
  EXPECT_EQ(b->GetName(), u"d");
  b->Rename(u"c");  // another child's name: refused, both children stay
  EXPECT_EQ(a->ChildCount(), 2);
  EXPECT_EQ(b->GetName(), u"d");

  // This removes a together with b, which now hangs below it, so neither pointer may be used from
  // here on.
  EXPECT_TRUE(root.RemoveChild(a));
  EXPECT_EQ(root.ChildCount(), 0);
  // There is nothing left to remove, but the call still matters: a and b had taken priorities 0
  // and 1, and it makes numbering begin at 0 again.
  root.RemoveAllChildren();
  EXPECT_EQ(root.CreateChild(u"e")->GetPriority(), 0) << "the child counter restarts";
}

// Growth is offset plus size: a child at 30 that is 50 wide needs 30 + 50 = 80, more than the 60
// set by hand.
TEST(SceneNodeTree, ChildrenGrowTheirParentAndNeverShrinkIt) {
  SceneNode root;
  SceneNode* parent = root.CreateChild(u"p");
  parent->SetWidth(60);
  parent->SetHeight(60);
  SceneNode* child = parent->CreateChild(u"c");
  child->SetPosition(30, 30, 0);
  child->SetWidth(50);
  EXPECT_EQ(parent->GetWidth(), 80u);
  child->SetHeight(50);
  EXPECT_EQ(parent->GetHeight(), 80u);
  child->SetWidth(5);
  EXPECT_EQ(parent->GetWidth(), 80u);
  EXPECT_EQ(root.GetWidth(), 80u) << "growth continues up the tree";
  // Only an explicit recompute shrinks a node. It starts from the content alone, 30 + 5 = 35, so
  // the width of 60 set by hand is lost too.
  parent->RecomputeBounds();
  EXPECT_EQ(parent->GetWidth(), 35u);
}

TEST(SceneNodeTree, RemovingSeveralChildrenByNameKeepsTheRestInOrderAndShrinksTheBounds) {
  SceneNode root;
  SceneNode* parent = root.CreateChild(u"p");
  for (int i = 0; i < 4; ++i) {
    SceneNode* c = parent->CreateChild(u"c" + IntToWString(i));
    c->SetPosition(float(i * 10), 0, 0);
    c->SetWidth(10);
    c->SetHeight(5);
  }
  // A grandchild counts through its parent: c3 starts at 30 and grows to 100, which makes 130 at
  // the root.
  parent->FindChild(u"c3")->CreateChild(u"wide")->SetWidth(100);
  EXPECT_EQ(root.GetWidth(), 130u);

  // The unknown name stands in the middle on purpose: it turns the result false but does not stop
  // the removal of c3 after it. What remains reaches to c2, 20 + 10 = 30.
  EXPECT_FALSE(parent->RemoveChildrenByName({u"c1", u"missing", u"c3"})) << "a name was not found";
  EXPECT_EQ(parent->ChildCount(), 2);
  ASSERT_EQ(parent->ChildDrawList().size(), 2u);
  EXPECT_EQ(parent->ChildDrawList()[0]->GetName(), u"c0");
  EXPECT_EQ(parent->ChildDrawList()[1]->GetName(), u"c2");
  EXPECT_EQ(parent->GetWidth(), 30u) << "the bounds of what remains";
  EXPECT_EQ(root.GetWidth(), 30u) << "up to the root";
  EXPECT_TRUE(parent->RemoveChildrenByName({u"c0", u"c2"}));
  EXPECT_EQ(parent->ChildCount(), 0);
}

TEST(SceneNodeDraw, ChildrenDrawInPriorityOrder) {
  testing::SceneDevice dev(32, 32);
  SceneNode& root = GetSceneManager().GetRoot();
  SceneNode* first = root.CreateChild(u"first");
  SceneNode* second = root.CreateChild(u"second");
  SceneNode* third = root.CreateChild(u"third");
  Box(first, u"red", 8, 8, 255, 0, 0);
  Box(second, u"green", 8, 8, 0, 255, 0);
  Box(third, u"blue", 8, 8, 0, 0, 255);
  // The first two boxes cover the same pixels, so the colour at (6, 6) tells which was drawn last.
  // The third is then moved clear of them.
  for (SceneNode* n : {first, second, third}) n->SetPosition(4, 4, 0);
  third->SetPosition(20, 20, 0);

  GetSceneManager().RenderFrame();
  EXPECT_EQ(dev.pixel(6, 6), 0x00FF00u) << "priority 1 drawn over priority 0";
  EXPECT_EQ(dev.pixel(22, 22), 0x0000FFu);
  EXPECT_EQ(dev.pixel(2, 2), 0u);

  root.ChangeChildPriority(first, 5);
  GetSceneManager().RenderFrame();
  EXPECT_EQ(dev.pixel(6, 6), 0xFF0000u);

  // Both nodes now have priority 1, and first is on top because it was given that value later.
  first->SetPriority(1);  // equal priorities keep the order they were given
  GetSceneManager().RenderFrame();
  EXPECT_EQ(dev.pixel(6, 6), 0xFF0000u);
  // Setting the value a node already has is not a no-op: it puts second behind its equals in the
  // order, so it is drawn last again.
  second->SetPriority(1);
  GetSceneManager().RenderFrame();
  EXPECT_EQ(dev.pixel(6, 6), 0x00FF00u);

  second->SetVisible(false);  // a hidden node and its subtree are not drawn but stay
  SceneNode* inner = second->CreateChild(u"inner");
  // IsShown also asks the ancestors, while IsVisible reads the node's own flag, so a child of a
  // hidden node answers differently to the two.
  EXPECT_FALSE(inner->IsShown());
  EXPECT_TRUE(inner->IsVisible());
  GetSceneManager().RenderFrame();
  EXPECT_EQ(dev.pixel(6, 6), 0xFF0000u);
  EXPECT_EQ(root.FindChild(u"second"), second);
  root.RemoveAllChildren();
  EXPECT_EQ(GetSceneManager().SpriteCount(), 0u) << "deleting nodes deletes their sprites";
}

TEST(SceneNodeSprites, ASpriteAttachesToOneNodeOnly) {
  testing::SceneDevice dev(32, 32);
  // Boxes left by earlier tests would upset the counts below.
  plat::clearMessageBoxes();
  SceneNode root;
  SceneNode* a = root.CreateChild(u"a");
  SceneNode* b = root.CreateChild(u"b");
  Sprite* s = Box(a, u"s", 10, 6, 255, 255, 255);
  EXPECT_EQ(a->GetWidth(), 10u);
  EXPECT_FALSE(b->AttachSprite(s));
  auto boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"This Sprite is already Attach");
  EXPECT_EQ(boxes[0].caption, u"BUG");
  EXPECT_EQ(s->GetOwner(), a);

  // It is registered as twin and then renamed, so that the clash arises inside node a. The name is
  // put back before the sprite is removed under it.
  Sprite* twin = GetSceneManager().AddSprite(u"twin", new Sprite());
  twin->SetName(u"s");
  EXPECT_FALSE(a->AttachSprite(twin));
  boxes = plat::takeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"This Name of Sprite is already Exist");
  twin->SetName(u"twin");
  GetSceneManager().RemoveSprite(u"twin");

  EXPECT_FALSE(a->DetachSprite(u"nope"));
  // Detaching recomputes the bounds, so the width falls from 10 to 0. Ownership does not end here,
  // which is why the test removes the sprite from the manager itself.
  EXPECT_TRUE(a->DetachSprite(u"s"));
  EXPECT_EQ(a->GetWidth(), 0u);
  EXPECT_TRUE(GetSceneManager().HasSprite(u"s")) << "a detached sprite stays registered";
  GetSceneManager().RemoveSprite(u"s");
}

TEST(SceneNodePropagation, ColourAndDepthReachTheSubtreeUnlessDepthIsLocked) {
  testing::SceneDevice dev(32, 32);
  SceneNode root;
  SceneNode* a = root.CreateChild(u"a");
  SceneNode* b = a->CreateChild(u"b");
  Sprite* sa = Box(a, u"sa", 4, 4, 255, 255, 255);
  Sprite* sb = Box(b, u"sb", 4, 4, 255, 255, 255);
  root.SetTransparency(50);
  EXPECT_EQ(sa->GetTransparency(), 50);
  EXPECT_EQ(sb->GetTransparency(), 50);
  // The lock stops a depth coming from above at a, and so for b below it as well. A call made
  // directly on b still works, and the texture filter passes through a locked node.
  a->LockDepth();
  root.SetDepth(0.25f);
  EXPECT_EQ(sa->GetQuad().Depth(), 0.5f);
  EXPECT_EQ(sb->GetQuad().Depth(), 0.5f);
  b->SetDepth(0.25f);
  EXPECT_EQ(sb->GetQuad().Depth(), 0.25f);
  root.SetTextureFilter(2, 2, 1);
  EXPECT_EQ(sb->GetAddressMode(), 3u);
}

// A step of 0.01 seconds per unit gives 100 units a second. From 255 the pulse first turns at the
// top, then falls by 100 to 155 and by 150 to 5. The odd 5 ms of the 1505 are carried into the
// next step.
TEST(SceneNodePulse, ColourPulseMovesAboutOneHundredUnitsPerSecondAndBounces) {
  // The virtual clock is in place before the pulse starts, so its timer runs on the time the test
  // hands out.
  plat::ScopedVirtualClock clock;
  testing::SceneDevice dev(16, 16);
  SceneNode root;
  SceneNode* n = root.CreateChild(u"n");
  Box(n, u"px", 16, 16, 255, 255, 255);
  n->StartColorPulse(0.01f, 0, 0, 0, 255, 255, 255, 0, 0);
  // Draws one frame onto black and returns the red byte, the top one of the 0xRRGGBB pixel.
  auto red = [&] {
    dev->clear(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000u, 1.f, 0);
    dev->beginScene();
    root.Draw();
    dev->endScene();
    return int(dev.pixel(8, 8) >> 16);
  };
  clock->advanceMs(1000);
  EXPECT_EQ(red(), 255) << "rising from 255 bounces at the top";
  clock->advanceMs(1000);
  EXPECT_EQ(red(), 155);
  clock->advanceMs(1505);
  EXPECT_EQ(red(), 5);
  clock->advanceMs(105);
  EXPECT_EQ(red(), 0) << "falling below the low bound stops at it and turns";
  clock->advanceMs(1000);
  const int risen = red();
  EXPECT_NEAR(risen, 100, 1);
  // Stopping leaves the colour where the pulse had brought it and does not go back to the white of
  // the box.
  n->StopColorPulse();
  clock->advanceMs(1000);
  EXPECT_EQ(red(), risen);
}

// A link node wraps its position by the tile size and repeats from there: -23 + 2 * 10 = -3, so
// tiles start at -3, 7, 17 and so on up to 57, which covers 0 to 63.
TEST(LinkNodeDraw, HorizontalStripCoversTheWholeWidth) {
  testing::SceneDevice dev(64, 16);
  SceneNode& root = GetSceneManager().GetRoot();
  auto* link = static_cast<LinkNode*>(root.AddChild(u"strip", new LinkNode()));
  link->mode = 1;
  Box(link, u"tile", 10, 4, 0, 255, 0);
  link->SetPosition(-23, 2, 0);
  GetSceneManager().RenderFrame();
  for (uint32_t x = 0; x < 64; ++x) EXPECT_EQ(dev.pixel(x, 3), 0x00FF00u) << "x " << x;
  EXPECT_EQ(dev.pixel(5, 8), 0u);
  EXPECT_EQ(link->GetScreenX(), -3) << "left at the wrapped position";

  auto* column = static_cast<LinkNode*>(root.AddChild(u"column", new LinkNode()));
  column->mode = 0;
  Box(column, u"tile0", 3, 5, 255, 0, 0);
  // Here 12 wraps to 2, so rows 0 and 1 are covered only because a further copy is drawn above,
  // from -3.
  column->SetPosition(50, 12, 0);
  GetSceneManager().RenderFrame();
  for (uint32_t y = 0; y < 16; ++y) EXPECT_EQ(dev.pixel(51, y), 0xFF0000u) << "y " << y;
  EXPECT_EQ(column->GetScreenY(), 2) << "left at the wrapped position";
  column->SetVisible(false);

  auto* both = static_cast<LinkNode*>(root.AddChild(u"both", new LinkNode()));
  both->mode = 2;
  Box(both, u"tile2", 6, 6, 0, 0, 255);
  both->SetPriority(-1);
  // At y 40 the tile itself lies below the 16 rows of the screen, so every blue pixel comes from a
  // repeat.
  both->SetPosition(40, 40, 0);
  link->SetVisible(false);
  GetSceneManager().RenderFrame();
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 64; ++x) ASSERT_EQ(dev.pixel(x, y), 0x0000FFu) << x << "," << y;
  // The root belongs to the scene manager and not to this test, so it is emptied here.
  root.RemoveAllChildren();
}

}  // namespace
}  // namespace Vorn
