// The launcher's options dialog: display adapter, resolution and window mode, interface
// language and skin, sound mixing rate, channels and volumes, the joystick and the key
// bindings of "setting.ini", which the launcher and the game share; and one maintenance
// action, compacting the game's package. The key bindings' controls exist but stay
// hidden; they still get their values and OK still writes them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "client/Launcher/JoyHotKey.h"
#include "client/cvn/engine/input/Joystick.h"
#include "platform/ui/Dialog.h"

class COptions : public plat::ui::Dialog {
 public:
  // Control ids of the template.
  enum : int {
    kAdapterList = 1004,
    kResolutionList = 1005,
    kLanguageList = 1006,
    kSkinList = 1003,
    kFullScreen = 1061,
    kSaveSize = 1021,
    kMixRateList = 1033,
    kChannelsList = 1032,
    kMusicSlider = 1088,
    kSoundSlider = 1089,
    kJoystickList = 1062,
    kForceFeedback = 1060,
    kDefragButton = 1001,
  };
  static constexpr uint32_t kInputTimer = 1100;
  static constexpr uint32_t kInputTimerMs = 50;

  // One row of key bindings: its label, and the keyboard and joystick edits with their
  // [Input] keys and defaults.
  struct KeyRow {
    int label;
    int keyboardEdit;
    const char16_t* keyboardKey;
    const char16_t* keyboardDefault;
    int joystickEdit;
    const char16_t* joystickKey;
    const char16_t* joystickDefault;
  };
  static const std::array<KeyRow, 14> kKeyRows;

  // The dialog from the launcher's built-in template 130 (the template must read: it is
  // part of the program).
  COptions();
  // A dialog from another template (tests).
  explicit COptions(plat::ui::DialogTemplate tmpl);
  ~COptions() override;

  // Runs the dialog modally over the owner; kIdOk or kIdCancel. When the dialog cannot be
  // made, the error box says why and the result is -1.
  intptr_t DoModal(plat::WinId owner = 0);

  const std::vector<std::u16string>& LanguageCodes() const { return languageCodes_; }
  const std::vector<std::u16string>& SkinNames() const { return skinNames_; }
  // The joystick controller the input service took (null when it refused it).
  Vorn::CJoy* Joystick() const { return joy_; }

 protected:
  bool onInitDialog() override;
  void onCommand(int id, uint32_t code, plat::WinId control) override;
  void onOk() override;
  void onCancel() override;
  void onTimer(uint32_t id) override;
  void onDestroy() override;

 private:
  void Init();
  void SetTexts();
  void FillAdapters();
  void FillLanguages();
  void FillSkins();
  void FillJoysticks();
  void ApplyWindowMode();
  void OnJoystickSelected();
  void OnDefragClicked();
  // A control of the template as a typed object.
  template <class T>
  T& Attach(T& object, int id) {
    object.attach(item(id));
    return object;
  }

  plat::ui::ComboBox adapters_, resolutions_, languages_, skins_, mixRates_, channels_, joysticks_;
  plat::ui::Button fullScreen_, saveSize_;
  plat::ui::Slider music_, sound_;
  std::array<CJoyHotKey, 28> keys_;
  std::vector<std::u16string> languageCodes_;
  std::vector<std::u16string> skinNames_;
  std::unique_ptr<Vorn::CJoy> ownJoy_;  // until the input service takes it
  Vorn::CJoy* joy_ = nullptr;
  int joystickNumber_ = 1;
};

// The names of the display adapters; when the graphics system cannot be made, the error
// box "D3D_Crt_ErrMsg" / "D3D_Crt_ErrTtl" and an empty list.
std::vector<std::u16string> EnumerateAdapters();
