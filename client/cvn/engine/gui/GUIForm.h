// The framed form: a plane drawn as a nine-part frame of child planes named after the
// form (" topleft", " topmiddle", " topright", " middleleft", " middlemiddle",
// " middleright", " bottomleft", " bottommiddle", " bottomright"): fixed corners, edges
// stretched along one axis and a centre stretched along both. The parts are found at
// the form's load event; from then on every size change lays the frame out again.
#pragma once

#include <cstdint>
#include <string>

#include "client/cvn/engine/gui/GUIPlane.h"

class TiXmlElement;

namespace Vorn {

class GUIForm : public GUIPlane {
 public:
  // The nine parts in their order; each is the form's name followed by the word.
  static constexpr const char16_t* kPartWords[9] = {u" topleft",    u" topmiddle",    u" topright",
                                                    u" middleleft", u" middlemiddle", u" middleright",
                                                    u" bottomleft", u" bottommiddle", u" bottomright"};

  GUIForm();
  ~GUIForm() override;

  // Also listens for "<name> Load", after which the parts are looked up.
  void SetName(const std::u16string& name) override;
  // Resizes the frame (the index is ignored); the corner sizes stay.
  void SetImageSize(int32_t index, int32_t width, int32_t height) override;
  // True when all nine parts exist (the stretched ones must be planes).
  virtual bool FindParts();
  // Every value above 0 replaces the stored one; with all four stored and the parts
  // found, the frame is laid out.
  virtual void SetFrame(int32_t width, int32_t height, int32_t cornerWidth, int32_t cornerHeight);

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  bool PartsFound() const { return partsFound_; }
  int32_t FrameWidth() const { return frameWidth_; }
  int32_t FrameHeight() const { return frameHeight_; }
  int32_t CornerWidth() const { return cornerWidth_; }
  int32_t CornerHeight() const { return cornerHeight_; }

 private:
  void LayOut();

  int32_t frameWidth_ = 0;
  int32_t frameHeight_ = 0;
  int32_t cornerWidth_ = 0;
  int32_t cornerHeight_ = 0;
  bool partsFound_ = false;
};

// The layout's Form Profile: width, height, cornerwidth and cornerheight, each read
// when present; the frame is then set from them (also without a Profile).
void ReadFormProperties(GUIForm* control, TiXmlElement* element, const std::u16string& layoutName);

}  // namespace Vorn
