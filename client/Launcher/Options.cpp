// The options dialog.
#include "client/Launcher/Options.h"

#include <algorithm>

#include "client/Launcher/LauncherResources.h"
#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/input/Input.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "platform/core/Utf.h"
#include "platform/gfx/Device.h"
#include "platform/text/CodePage.h"

using namespace plat;
// The engine's services: settings, language texts, folders, input, events and the package.
using namespace Vorn;

namespace {

// Digits and a minus sign are ASCII, so -1, a list without a selection, becomes "-1".
std::u16string Decimal(intptr_t v) {
  return asciiToUtf16(std::to_string(v));
}

// The resolutions offered, in list order, and what the first one stands for.
struct Resolution {
  // The list shows this text. The width as a number is for matching the setting, and the two texts
  // below are what OK writes.
  const char16_t* text;
  int width;
  const char16_t* widthText;
  const char16_t* heightText;
};
// The position here is the position in the list: Init adds the entries in this order and onOk uses
// the selection as an index. Init's search loop counts to 3, so it has to change along with the
// number of entries.
constexpr Resolution kResolutions[] = {
    {u"800 x 600", 800, u"800", u"600"},
    {u"1024 x 768", 1024, u"1024", u"768"},
    {u"1280 x 960", 1280, u"1280", u"960"},
};

// Control texts from the language table.
struct TextKey {
  int id;
  const char16_t* key;
};
// Two controls may share a text, as 1046 and 1047 do.
constexpr TextKey kTexts[] = {
    {1036, u"OPTIONS_TEXT01"}, {1040, u"OPTIONS_TEXT02"}, {1041, u"OPTIONS_TEXT03"},
    {1021, u"OPTIONS_TEXT04"}, {1061, u"OPTIONS_TEXTP1"}, {1037, u"OPTIONS_TEXT05"},
    {1042, u"OPTIONS_TEXT06"}, {1043, u"OPTIONS_TEXT07"}, {1038, u"OPTIONS_TEXT08"},
    {1044, u"OPTIONS_TEXT09"}, {1045, u"OPTIONS_TEXT10"}, {1090, u"OPTIONS_TEXT11"},
    {1091, u"OPTIONS_TEXT12"}, {1039, u"OPTIONS_TEXT13"}, {1046, u"OPTIONS_TEXT14"},
    {1047, u"OPTIONS_TEXT14"}, {1048, u"OPTIONS_TEXT15"}, {1049, u"OPTIONS_TEXT16"},
    {1050, u"OPTIONS_TEXT17"}, {1051, u"OPTIONS_TEXT18"}, {1052, u"OPTIONS_TEXT19"},
    {1053, u"OPTIONS_TEXT20"}, {1054, u"OPTIONS_TEXT21"}, {1055, u"OPTIONS_TEXT22"},
    {1056, u"OPTIONS_TEXT23"}, {1058, u"OPTIONS_TEXT24"}, {1057, u"OPTIONS_TEXT25"},
    {1059, u"OPTIONS_TEXT26"}, {1098, u"OPTIONS_TEXT27"}, {1099, u"OPTIONS_TEXT28"},
    {1001, u"OPTIONS_BUTTN1"}, {1, u"OPTIONS_BUTTN2"},    {2, u"OPTIONS_BUTTN3"},
};

// The value that marks a language file or skin without a name.
constexpr std::u16string_view kNoName = u"Error";

}  // namespace

// The order fixes each edit's place in keys_: row r has its keyboard edit at 2r and its joystick
// edit at 2r + 1, so LA1 and LA2 in row 4 are keys_[8] and keys_[9]. Opposite directions share one
// joystick default, since an axis such as JoyY covers both up and down.
const std::array<COptions::KeyRow, 14> COptions::kKeyRows = {{
    {1048, 1063, u"MoveUp1", u"W", 1064, u"MoveUp2", u"JoyY"},
    {1049, 1065, u"MoveDown1", u"S", 1066, u"MoveDown2", u"JoyY"},
    {1050, 1067, u"MoveLeft1", u"A", 1068, u"MoveLeft2", u"JoyX"},
    {1051, 1069, u"MoveRight1", u"D", 1070, u"MoveRight2", u"JoyX"},
    {1056, 1071, u"LA1", u"Q", 1072, u"LA2", u"JoyB6"},
    {1057, 1073, u"LB1", u"E", 1074, u"LB2", u"JoyB4"},
    {1052, 1075, u"Attack1", u"L", 1076, u"Attack2", u"JoyB1"},
    {1053, 1077, u"Cancel1", u"K", 1078, u"Cancel2", u"JoyB2"},
    {1054, 1079, u"Menu1", u"I", 1080, u"Menu2", u"JoyB0"},
    {1055, 1081, u"Special1", u"J", 1082, u"Special2", u"JoyB3"},
    {1058, 1083, u"RA1", u"O", 1084, u"RA2", u"JoyB7"},
    {1059, 1085, u"RB1", u"U", 1086, u"RB2", u"JoyB5"},
    {1098, 1094, u"Select1", u"F", 1096, u"Select2", u"JoyB8"},
    {1099, 1095, u"Start1", u"H", 1097, u"Start2", u"JoyB11"},
}};

// A template that does not read becomes an empty one, so constructing never fails here; DoModal
// notices the lack of controls and reports it.
COptions::COptions() : COptions(LoadDialogResource(kDialogOptions).value_or(ui::DialogTemplate{})) {}

COptions::COptions(ui::DialogTemplate tmpl) : ui::Dialog(std::move(tmpl)), ownJoy_(std::make_unique<CJoy>()) {
  // The keyboard controller that names keys for the key edits; it stays until the end.
  static CKeyboard keyboard;
  // The service is given a pointer, hence the static object, which outlives each dialog. A
  // keyboard set earlier is kept.
  if (!GetKeyboard()) SetKeyboard(&keyboard);
}

COptions::~COptions() = default;

intptr_t COptions::DoModal(WinId owner) {
  // The constructor dropped the reason, so the template is loaded a second time just to learn it.
  if (dialogTemplate().controls.empty()) {
    std::string why;
    LoadDialogResource(kDialogOptions, &why);
    ShowErrorBox(utf8ToUtf16(why), u"Launcher");
    return -1;
  }
  // Blocks until onOk or onCancel ends the dialog.
  const intptr_t result = runModal(owner);
  if (result == -1) ShowErrorBox(utf8ToUtf16(error()), u"Launcher");
  return result;
}

bool COptions::onInitDialog() {
  Init();
  return true;
}

// The order matters: controls are attached before they are filled, lists are filled before a
// selection is set, and the joystick is handed over before its list is filled.
void COptions::Init() {
  LanguageTable& lng = GetLanguageTable();
  Attach(adapters_, kAdapterList);
  Attach(resolutions_, kResolutionList);
  Attach(languages_, kLanguageList);
  Attach(skins_, kSkinList);
  Attach(mixRates_, kMixRateList);
  Attach(channels_, kChannelsList);
  Attach(joysticks_, kJoystickList);
  Attach(fullScreen_, kFullScreen);
  Attach(saveSize_, kSaveSize);
  Attach(music_, kMusicSlider);
  Attach(sound_, kSoundSlider);
  // The 14 rows fill all 28 places of keys_. The same index rule is used below for the texts and
  // again in onOk.
  for (size_t row = 0; row < kKeyRows.size(); ++row) {
    keys_[row * 2].subclass(item(kKeyRows[row].keyboardEdit));
    keys_[row * 2 + 1].subclass(item(kKeyRows[row].joystickEdit));
  }

  // Texts.
  setText(lng.GetText(u"OPTIONS_TEXT00"));
  // A control that the template lacks is skipped, so the table may name more than a template has.
  for (const TextKey& t : kTexts)
    if (WinId w = item(t.id)) windows().setText(w, lng.GetText(t.key));

  // Display.
  FillAdapters();
  // The setting is a position counted from 0 in the list just filled.
  adapters_.setCurSel(ReadSettingInt(u"Video", u"Adapter", u"0"));
  for (const Resolution& r : kResolutions) resolutions_.addString(r.text);
  const int width = ReadSettingInt(u"Video", u"ScreenWidth", u"800");
  int chosen = 0;
  // Only the width decides. A width of 999 matches nothing and leaves the first entry, 800 x 600,
  // selected.
  for (int i = 0; i < 3; ++i)
    if (kResolutions[i].width == width) chosen = i;
  resolutions_.setCurSel(chosen);
  if (ReadSettingInt(u"Video", u"SaveSize", u"0") != 0) {
    saveSize_.setCheck(1);
    // Comes after the check mark is set, because the mode is worked out from the two boxes and not
    // from the settings.
    ApplyWindowMode();
  }
  if (ReadSettingInt(u"Video", u"FullScreen", u"0") != 0) {
    fullScreen_.setCheck(1);
    ApplyWindowMode();
  }

  // Interface.
  FillLanguages();
  FillSkins();

  // Sound.
  mixRates_.addString(u"22050");
  mixRates_.addString(u"44100");
  // Two choices only: any value other than 44100 shows as 22050. The channels follow the same
  // pattern, so 33 shows as 16.
  mixRates_.setCurSel(ReadSettingInt(u"Sound", u"mixrate", u"22050") == 44100 ? 1 : 0);
  channels_.addString(u"16");
  channels_.addString(u"32");
  channels_.setCurSel(ReadSettingInt(u"Sound", u"channels", u"16") == 32 ? 1 : 0);
  for (auto [slider, key] : {std::pair{&music_, u"Musicvol"}, std::pair{&sound_, u"Soundvol"}}) {
    slider->setRange(0, 100);
    slider->setTicFreq(10);
    // A volume of 150 shows as 100 and -5 as 0, and OK then writes the limited value back. A
    // missing key gives 70.
    slider->setPos(std::clamp(ReadSettingInt(u"Sound", key, u"70"), 0, 100));
  }

  // Input: the joystick goes to the input service, whose devices the timer polls.
  Input& input = GetInput();
  input.Init(handle());
  // The controller passes from ownJoy_ to the service, and joy_ is only a borrowed pointer from
  // then on. If the service refuses it, joy_ stays null, which the joystick code below checks for.
  // As ownJoy_ is made once, in the constructor, each dialog object is meant to be initialised
  // once.
  if (input.AddController(u"Joy", std::move(ownJoy_))) joy_ = static_cast<CJoy*>(input.Find(u"Joy"));
  // Runs even when the controller was refused; each tick ends up in onTimer.
  windows().setTimer(handle(), kInputTimer, kInputTimerMs);
  FillJoysticks();

  // Keys.
  for (size_t row = 0; row < kKeyRows.size(); ++row) {
    const KeyRow& k = kKeyRows[row];
    keys_[row * 2].setText(ReadSetting(u"Input", k.keyboardKey, k.keyboardDefault));
    keys_[row * 2 + 1].setText(ReadSetting(u"Input", k.joystickKey, k.joystickDefault));
  }
}

void COptions::FillAdapters() {
  // Keeps the enumeration's order. When the graphics system fails, the list stays empty and OK
  // writes -1 for the adapter.
  for (const std::u16string& name : EnumerateAdapters()) adapters_.addString(name);
}

namespace {

// What a list entry stands for (a language code, a skin folder) and the name it shows.
struct Named {
  std::u16string id;
  std::u16string name;
};

// Adds the entries that have a name to the list, keeps their ids in list order, and
// selects the one of the configured id (none when it is not there).
void FillNamedList(ui::ComboBox& list, std::vector<std::u16string>& ids, const std::vector<Named>& entries,
                   const std::u16string& configured) {
  // The ids run parallel to the list: entry i of the list stands for ids[i], and onOk relies on
  // that.
  ids.clear();
  for (const Named& e : entries) {
    // Skipped before either of the two is added to, so list and ids stay in step.
    if (e.name == kNoName) continue;
    list.addString(e.name);
    ids.push_back(e.id);
  }
  auto it = std::find(ids.begin(), ids.end(), configured);
  // With -1 nothing is selected, and onOk then writes "Default" in place of the id that was not
  // found.
  list.setCurSel(it == ids.end() ? -1 : int(it - ids.begin()));
}

}  // namespace

// Every "*.ini" of the "\Lng" folder by its [cfg] Name; its code is the file's name.
void COptions::FillLanguages() {
  std::vector<Named> entries;
  // A file such as "ENG.ini" gives the code "ENG". Without a Name the read returns kNoName, and
  // FillNamedList drops the entry.
  for (const std::u16string& file : ListFolder(GetProgramDir() + u"\\Lng", u"*.ini", false))
    entries.push_back({GetFileName(file, true, true), ReadIniString(u"cfg", u"Name", kNoName, 256, file)});
  FillNamedList(languages_, languageCodes_, entries, ReadSetting(u"Options", u"Language", u"ENG"));
}

// Every sub-folder of "\UI" by the [UI] Name of its "config.ini".
void COptions::FillSkins() {
  std::vector<Named> entries;
  // The folder's own name is the id that is stored, while the player sees the Name from its file.
  for (const std::u16string& folder : ListFolder(GetProgramDir() + u"\\UI", u"*", true))
    entries.push_back({GetFileName(folder, true, false),
                       ReadIniString(u"UI", u"Name", kNoName, 256, folder + u"\\config.ini")});
  FillNamedList(skins_, skinNames_, entries, ReadSetting(u"Options", u"Skin", u"Default"));
}

// The list is sorted by name, so each entry keeps the controller's number in the
// enumeration ([Input] Joystick counts from 1 in that order).
void COptions::FillJoysticks() {
  // Read before the early return, because onCancel writes this number back even when there is no
  // controller.
  joystickNumber_ = ReadSettingInt(u"Input", u"Joystick", u"1");
  if (!joy_) return;  // the input service refused the controller: an empty list
  const auto& names = joy_->ControllerNames();
  for (size_t i = 0; i < names.size(); ++i) {
    const int at = joysticks_.addString(names[i]);
    // The position returned is where sorting put the name, so the number is tied to the entry
    // itself. If "Zeta Pad" is found first and "Alpha Pad" second, the list shows Alpha with 2,
    // then Zeta with 1.
    joysticks_.setItemData(at, intptr_t(i + 1));
  }
  // A separate pass, since a later insertion can move earlier entries. A number without an entry
  // selects nothing.
  for (int i = 0; i < joysticks_.getCount(); ++i)
    if (joysticks_.getItemData(i) == joystickNumber_) joysticks_.setCurSel(i);
}

void COptions::ApplyWindowMode() {
  // The player can pick a resolution only while both boxes are clear. Disabling keeps the
  // selection, so onOk still writes it.
  windows().enable(resolutions_.handle(), !fullScreen_.getCheck() && !saveSize_.getCheck());
  resolutions_.invalidate();
}

void COptions::OnJoystickSelected() {
  const int position = joysticks_.getCurSel();
  if (position < 0) return;
  // Written before Create, which is given the window but no number. This makes it the one setting
  // saved before OK, and onCancel has to undo it.
  WriteSetting(u"Input", u"Joystick", Decimal(joysticks_.getItemData(position)));
  if (joy_) joy_->Create(handle());
}

void COptions::OnDefragClicked() {
  // Failures show their own boxes.
  zPak pak;
  // Compacts only a package that opened. The work is done inside the button's command, so the
  // dialog waits for it and then stays open; Cancel does not undo it.
  if (pak.Open(u"\\cvn")) pak.Compact();
}

// Both id and notice code must match. Whatever is not handled here, OK and Cancel included, goes
// to the base class.
void COptions::onCommand(int id, uint32_t code, WinId control) {
  if ((id == kFullScreen || id == kSaveSize) && code == ui::kBnClicked) {
    ApplyWindowMode();
    return;
  }
  if (id == kJoystickList && code == ui::kCbnSelChange) {
    OnJoystickSelected();
    return;
  }
  if (id == kDefragButton && code == ui::kBnClicked) {
    OnDefragClicked();
    return;
  }
  ui::Dialog::onCommand(id, code, control);
}

// Writes every setting the dialog shows except the joystick, which OnJoystickSelected has already
// saved.
void COptions::onOk() {
  const int adapter = adapters_.getCurSel();
  WriteSetting(u"Video", u"Adapter", Decimal(adapter));
  const int resolution = resolutions_.getCurSel();
  // Without a selection the first resolution is written, as -1 must not be used as an index.
  const Resolution& r = kResolutions[resolution < 0 ? 0 : resolution];
  WriteSetting(u"Video", u"ScreenWidth", r.widthText);
  WriteSetting(u"Video", u"ScreenHeight", r.heightText);
  WriteSetting(u"Video", u"SaveSize", saveSize_.getCheck() ? u"1" : u"0");
  WriteSetting(u"Video", u"FullScreen", fullScreen_.getCheck() ? u"1" : u"0");
  const int language = languages_.getCurSel();
  WriteSetting(u"Options", u"Language", language < 0 ? u"Default" : languageCodes_[size_t(language)]);
  const int skin = skins_.getCurSel();
  WriteSetting(u"Options", u"Skin", skin < 0 ? u"Default" : skinNames_[size_t(skin)]);
  WriteSetting(u"Sound", u"mixrate", mixRates_.getCurSel() == 1 ? u"44100" : u"22050");
  WriteSetting(u"Sound", u"channels", channels_.getCurSel() == 1 ? u"32" : u"16");
  WriteSetting(u"Sound", u"Musicvol", Decimal(music_.getPos()));
  WriteSetting(u"Sound", u"Soundvol", Decimal(sound_.getPos()));
  for (size_t row = 0; row < kKeyRows.size(); ++row) {
    WriteSetting(u"Input", kKeyRows[row].keyboardKey, keys_[row * 2].text());
    WriteSetting(u"Input", kKeyRows[row].joystickKey, keys_[row * 2 + 1].text());
  }
  // Must follow the writes above, so that the language just chosen is the one loaded.
  LoadLanguageFromSettings();
  // Ends the polling before the dialog closes.
  windows().killTimer(handle(), kInputTimer);
  endDialog(ui::kIdOk);
}

void COptions::onCancel() {
  // Puts back the number read when the dialog opened. The other choices so far live only in the
  // controls and vanish with them.
  WriteSetting(u"Input", u"Joystick", Decimal(joystickNumber_));
  endDialog(ui::kIdCancel);
}

void COptions::onTimer(uint32_t id) {
  if (id != kInputTimer) return;
  // Polling comes first, so events queued by it are delivered in the same tick and need not wait
  // another 50 ms.
  GetInput().Update();
  GetEventManager().DispatchQueued();
}

void COptions::onDestroy() {
  // Frees the controllers, the joystick among them, so the borrowed pointer is cleared right
  // after.
  GetInput().Free();
  joy_ = nullptr;
}

std::vector<std::u16string> EnumerateAdapters() {
  std::vector<std::u16string> names;
  auto system = gfx::System::create(gfx::kSdkVersion);
  if (!system) {
    LanguageTable& lng = GetLanguageTable();
    ShowErrorBox(lng.GetText(u"D3D_Crt_ErrMsg"), lng.GetText(u"D3D_Crt_ErrTtl"));
    return names;
  }
  for (uint32_t i = 0; i < system->adapterCount(); ++i) {
    gfx::AdapterIdentifier id;
    // An adapter whose identifier cannot be read is left out. The description is narrow text and
    // is converted to UTF-16 for the list.
    if (system->adapterIdentifier(i, id) == gfx::kOk) names.push_back(fromCodePage(id.description));
  }
  return names;
}
