// The mouse cursor sprite.
#include "client/cvn/engine/cursor/MSprite.h"

#include <tinyxml.h>

#include <cstdlib>

#include "client/cvn/engine/core/Pulse.h"
#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/xml/LayoutAttributes.h"
#include "platform/gfx/ImageLoader.h"

namespace Vorn {
namespace {

// Loads the skin's named mouse cursors and animates the selected one through the device cursor.
// Load reads mouse.xml into one shared image list, where each cursor owns a range of frame numbers
// counted from 1, and then selects "std". Draw works out the current frame from the frame timer,
// with a second timer for the pause between rounds, and SetFrame passes an image to the device
// only when the number changes.
constexpr uint32_t kColourKey = 0xFFFF00FF;
const std::u16string kContext = u"Mouse.XML ";

void FileNotFound() {
  ShowErrorBox(kContext + GetLanguageTable().GetText(u"UIXMLError_FNF"), u"File Not Found");
}

void LoadError() {
  ShowErrorBox(kContext + GetLanguageTable().GetText(u"UIXMLLoadError"), u"UI Error");
}

}  // namespace

MSprite::~MSprite() {
  Unload();
}

void MSprite::Unload() {
  // Frees the images but keeps the list's length, so SetFrame has to test an entry for null. Load
  // clears the list itself.
  for (auto& image : images_) image.reset();
  file_.clear();
  Sprite::Unload();
}

const CursorRecord* MSprite::FindCursor(const std::u16string& name) const {
  auto it = cursors_.find(name);
  return it == cursors_.end() ? nullptr : &it->second;
}

bool MSprite::Load() {
  Unload();
  images_.clear();
  cursors_.clear();
  columns_ = rows_ = frameCount_ = 1;
  firstFrame_ = lastFrame_ = 1;
  secondsPerFrame_ = 0;
  loops_ = loopsDone_ = 0;

  std::u16string skin = ReadSetting(Setting::kSkin);
  const std::u16string version = ReadIniString(u"UI", u"client_version", u"0", 256,
                                               GetProgramDir() + u"\\UI\\" + skin + u"\\config.ini");
  // "0" is the default handed to the read above, so a skin without a config.ini or without the
  // entry falls back to Default. Any other version is accepted here.
  if (version == u"0") skin = u"Default";

  ByteBuffer bytes;
  if (!GetzPak().GetFileAsStreamW(u"\\UI\\" + skin + u"\\mouse.xml", bytes)) {
    FileNotFound();
    return false;
  }
  TiXmlDocument doc;
  const bool parsed = ParseXmlText(doc, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                         bytes.size())) == XmlParseResult::kOk;
  const TiXmlElement* root = parsed ? doc.FirstChildElement("MouseCursor") : nullptr;
  if (!root) {
    LoadError();
    return false;
  }
  file_ = skin;
  if (!ReadCursors(root, skin)) return false;
  loaded_ = shown_ = true;
  SelectCursor(u"std");
  return true;
}

bool MSprite::ReadCursors(const TiXmlElement* root, const std::u16string& skin) {
  for (const TiXmlElement* c = root->FirstChildElement("Cursor"); c; c = c->NextSiblingElement("Cursor")) {
    // Has to come before the conversions, because Attribute returns null for a missing attribute
    // and atof and atoi cannot take that.
    if (!RequireLayoutAttributes(c, kContext, {"name", "inv", "count", "rpdelay", "hotx", "hoty"}))
      return false;
    CursorRecord rec;
    rec.name = AnsiToWide(c->Attribute("name"));
    rec.secondsPerFrame = static_cast<float>(std::atof(c->Attribute("inv")));
    rec.pause = static_cast<float>(std::atof(c->Attribute("rpdelay")));
    rec.loops = std::atoi(c->Attribute("count"));
    rec.hotX = std::atoi(c->Attribute("hotx"));
    rec.hotY = std::atoi(c->Attribute("hoty"));
    // With three images already loaded, a cursor with two images gets frames 4 to 5.
    rec.firstFrame = static_cast<int32_t>(images_.size()) + 1;
    for (const TiXmlElement* i = c->FirstChildElement("Image"); i; i = i->NextSiblingElement("Image")) {
      if (!RequireLayoutAttributes(i, kContext, {"img"})) return false;
      ByteBuffer bytes;
      if (!GetzPak().GetFileAsStreamW(u"\\UI\\" + skin + AnsiToWide(i->Attribute("img")), bytes)) {
        FileNotFound();
        return false;
      }
      auto surface =
          std::make_unique<plat::gfx::Surface>(32, 32, plat::gfx::Fmt::A8R8G8B8, plat::gfx::Pool::Scratch);
      images_.push_back(std::move(surface));
      if (plat::gfx::loadSurface(*images_.back(), bytes, plat::gfx::kFilterNone, kColourKey) !=
          plat::gfx::kOk)
        return false;
    }
    rec.lastFrame = static_cast<int32_t>(images_.size());
    // A repeated name replaces the earlier record, while the earlier images stay in the list and
    // keep their numbers.
    cursors_[rec.name] = rec;
  }
  frameCount_ = static_cast<uint32_t>(images_.size());
  return true;
}

void MSprite::SelectCursor(const std::u16string& name) {
  const CursorRecord* rec = FindCursor(name);
  if (!rec) return;  // an undefined cursor keeps the current one
  const int32_t n = static_cast<int32_t>(images_.size());
  secondsPerFrame_ = rec->secondsPerFrame;
  pause_ = rec->pause;
  loops_ = rec->loops;
  loopsDone_ = 0;
  // Guards against a range outside the list. A last cursor without images, after three loaded
  // ones, is recorded as 4 to 3 and becomes 1 to 3 here.
  firstFrame_ = static_cast<uint32_t>(rec->firstFrame != 0 && rec->firstFrame <= n ? rec->firstFrame : 1);
  lastFrame_ = static_cast<uint32_t>(rec->lastFrame != 0 && rec->lastFrame <= n ? rec->lastFrame : n);
  // No frame has the number 0, so the next SetFrame passes on the image and the new hot spot even
  // if the frame number is the same as before.
  currentFrame_ = 0;
  hotX_ = rec->hotX;
  hotY_ = rec->hotY;
  frameTimer_.Command(kTimerStart);
  frameTimer_.Command(kTimerReset);
  pauseTimer_.Command(kTimerReset);
  // Stopped right after the reset, the pause timer stands near zero, which Draw takes as no pause
  // in progress.
  pauseTimer_.Command(kTimerStop);
}

void MSprite::SetFrame(uint32_t frame) {
  if (frame == 0) frame = 1;
  if (frame > images_.size() || frame == currentFrame_) return;
  currentFrame_ = frame;
  plat::gfx::Device* device = GetDisplayState().device.get();
  const auto& image = images_[frame - 1];
  if (device && image) device->setCursorProperties(hotX_, hotY_, *image);
}

void MSprite::Draw() {
  if (!loaded_ || !shown_) return;
  // A cursor without a frame time is a still image; leaving here also avoids the division by zero
  // below.
  if (secondsPerFrame_ <= 0) {
    SetFrame(firstFrame_);
    return;
  }
  if (pause_ > 0) {
    if (pauseTimer_.Command(kTimerGetAppTime) > pause_) {
      pauseTimer_.Command(kTimerReset);
      pauseTimer_.Command(kTimerStop);
      frameTimer_.Command(kTimerReset);
    } else if (!pauseTimer_.IsStopped()) {
      // During the pause the first frame stays on screen, since the end of a round has already
      // switched to it.
      return;
    }
  }
  // With first frame 4 and 0.1 seconds per frame, 0.25 seconds give 4 + 2 = 6.
  uint32_t frame =
      firstFrame_ + static_cast<uint32_t>(frameTimer_.Command(kTimerGetAppTime) / secondsPerFrame_);
  if (frame > lastFrame_) {
    frameTimer_.Command(kTimerReset);
    if (pause_ != 0) {
      pauseTimer_.Command(kTimerReset);
      pauseTimer_.Command(kTimerStart);
    }
    ++loopsDone_;
    // A count of 0 repeats without end. A count of 2 stops at the end of the second round and
    // rests on the first frame.
    if (loops_ != 0 && loopsDone_ >= loops_) {
      StopFrames();
      SetFrame(firstFrame_);
      return;
    }
    frame = firstFrame_;
  }
  SetFrame(frame);
}

}  // namespace Vorn
