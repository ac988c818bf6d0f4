// The plane: the general GUI control. It carries numbered images (sprites named after
// the plane with the image index appended), binds named events to action words (its
// scripting interface, used by layouts and screens alike), optionally turns the mouse's
// events into presses and clicks ("<name> Click"), and shows a tooltip in the one
// shared tooltip window "GlobalTips". Buttons, scroll bars, edit boxes, lists, forms
// and options are planes.
//
// Action words: "Show", "Hide", "Show:<suffix>", "Hide:<suffix>", "Color:<decimal rgb>",
// "Sound:<file>", "Cursor:<name>", "Blend:2x|Sub2x|Norm", "OnClick", "StopEvent",
// "UnloadMe", "Play", "Stop", and the mouse's "c_d", "c_u", "c_c", "m_en", "m_m", "m_ex".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUIBase.h"

namespace Vorn {

class GUILabel;

class GUIPlane : public GUIBase, public EventBase {
 public:
  GUIPlane();
  ~GUIPlane() override;

  GUIBase* Clone(const std::u16string& name) override;

  // Image suffixes name the sprite "<plane name><suffix>"; a missing one is ignored.
  virtual void ShowImage(const std::u16string& suffix);
  virtual void HideImage(const std::u16string& suffix);
  // Posts "<name> Click" (queued) when the plane and all its ancestors are visible.
  virtual void Click();
  // Appends an image: a grid of columns x rows frames, or a rectangle of the texture
  // (all four bounds 0, or a width or height that is not positive: the whole texture).
  // False when the file is empty or does not load.
  virtual bool SetImage(const std::u16string& file, uint32_t columns, uint32_t rows, bool visible);
  virtual bool SetImageRect(const std::u16string& file, int32_t left, int32_t right, int32_t top,
                            int32_t bottom, bool visible, bool mipMaps);
  // Puts an image at an index, replacing the sprite of that name.
  virtual bool AddImage(const std::u16string& file, uint32_t columns, uint32_t rows, bool visible,
                        int32_t index);
  virtual bool AddImageRect(const std::u16string& file, int32_t left, int32_t right, int32_t top,
                            int32_t bottom, bool visible, int32_t index);
  virtual void SetImageSize(int32_t index, int32_t width, int32_t height);
  virtual void SetImageColor(int32_t index, int32_t r, int32_t g, int32_t b);
  virtual void SetImageTransparency(int32_t index, int32_t percent);
  virtual void SetImageRotation(int32_t index, float radians);
  virtual void SetImageUV(int32_t index, int32_t u, int32_t v);
  // Binding an event registers the plane's listener for it; the same pair added twice
  // runs twice.
  virtual void AddEventAction(const std::u16string& event, const std::u16string& action);
  virtual void RemoveEventActions(const std::u16string& event);
  virtual void RemoveEventAction(const std::u16string& event, const std::u16string& action);
  virtual void ClearEventActions();
  // Mouse handling: the layer key 254 (the pointer-over test) and seven bindings that
  // turn the mouse's events into presses, clicks and the tooltip.
  virtual void EnableMouse(bool on);
  // The tooltip text (empty: none) and the skin folder whose "Img\common.bmp" gives the
  // tooltip's backdrop.
  virtual void SetTips(const std::u16string& text, const std::u16string& uiFolder);
  // Switches the mouse cursor; controls with an enabled state ignore it while disabled.
  virtual void SetCursor(const std::u16string& cursor);

  int32_t OnEvent(const std::u16string& name, const std::u16string& argument) override;

  bool IsMouseEnabled() const { return mouseEnabled_; }
  bool IsPressed() const { return pressed_; }
  const std::u16string& GetTips() const { return tips_; }
  const std::multimap<std::u16string, std::u16string>& Actions() const { return actions_; }
  // Controls with an enabled state (buttons and the widgets) gate image changes, clicks
  // and cursor changes with it.
  bool IsEnabled() const { return enabled_; }
  // The image of an index (null when missing).
  Sprite* GetImage(int32_t index) const;

 protected:
  // The plane's handling of an event. Sets *deleted (when given) and returns 1 after an
  // "UnloadMe" has deleted the plane: the caller must then not touch the object.
  int32_t RunPlaneActions(const std::u16string& name, const std::u16string& argument, bool* deleted);
  // The action words bound to an event, copied: carrying them out may change the table.
  std::vector<std::u16string> BoundActions(const std::u16string& event) const;
  // Shows or hides an image whatever the enabled state says.
  void SetImageShown(const std::u16string& suffix, bool shown);
  // Gating for the derived controls that have an enabled state.
  bool gated_ = false;
  bool enabled_ = true;

 private:
  bool AttachImage(Sprite* sprite, const std::u16string& spriteName, bool visible);
  void ShowTooltip();

  std::shared_ptr<bool> alive_;  // false once destruction began; actions check it
  std::multimap<std::u16string, std::u16string> actions_;
  bool mouseEnabled_ = false;
  bool pressed_ = false;
  std::u16string tips_;
};

// The shared tooltip window under the scene root: the node "GlobalTips" (drawn above
// everything) and its label "GlobalTipsLabel", made when missing.
SceneNode& GlobalTipsNode();
GUILabel& GlobalTipsLabel();

}  // namespace Vorn
