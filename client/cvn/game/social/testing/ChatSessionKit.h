// Session tests of the chat: a logged-in session whose font draws every glyph as wide as
// the next, so rows break at known places. Every chat test of a program uses it, so the
// font's glyph cache never holds glyphs of another font when a test measures.
#pragma once

#include "client/cvn/engine/scene/TextureManager.h"
#include "client/cvn/engine/scene/xFont.h"
#include "client/cvn/game/session/testing/SessionTestKit.h"
#include "platform/font/TextRaster.h"

namespace chattest {

class BoxFontSessionTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    plat::font::useBoxFont(8, 12);
    Vorn::GetTextureManager();  // made before the font, so it outlives the font's pages
    Vorn::xFont::GetInstance().SetupFont(u"System", 9);
    SessionTest::SetUp();
  }
  void TearDown() override {
    SessionTest::TearDown();
    plat::font::useBoxFont(0, 0);
  }
};

}  // namespace chattest
