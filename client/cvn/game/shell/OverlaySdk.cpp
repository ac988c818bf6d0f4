// The overlay library's loader and the wrappers of its calls.
#include "client/cvn/game/shell/OverlaySdk.h"

#include <memory>

#include "client/cvn/engine/util/FileUtil.h"
#include "platform/core/Process.h"
#include "platform/fs/Registry.h"
#include "platform/shell/DynLib.h"

namespace {

// The library stays loaded for the process, so it is loaded at most once.
std::unique_ptr<plat::DynLib>& Library() {
  // One holder serves all OverlaySdk objects. It is returned by reference so that Load can move a
  // library in and Unload can empty it.
  static std::unique_ptr<plat::DynLib> library;
  return library;
}

// Counts the terminating zero, so at most 259 characters of a path are kept.
constexpr size_t kPathCapacity = 260;

// The library file named by the registry value, cut to the path buffer's capacity.
std::u16string ReadOverlayDllPath() {
  // A missing value becomes an empty path, which Load takes as the sign to look in the program
  // folder.
  auto value = plat::Registry::readString(plat::Hive::LocalMachine, u"SOFTWARE\\pnnt\\OVK", u"dllfile");
  std::u16string path = value.value_or(u"");
  if (path.size() > kPathCapacity - 1) path.resize(kPathCapacity - 1);
  return path;
}

// Asks for one table into a buffer of its own; the buffer is kept when the library
// filled it, else freed and the pointer stays null.
template <class Table>
Table* RequestTable(ovk::SupportExFn request, int32_t id, const char16_t* okText, const char16_t* errorText) {
  // The buffer is value-initialised before the library sees it, and its size goes along with the
  // request.
  auto buffer = std::make_unique<Table>();
  bool ok = request(id, buffer.get(), static_cast<int32_t>(sizeof(Table))) == 0;
  plat::debugOut(ok ? okText : errorText);
  // On success ownership passes to the caller's field, and FreeInterfaces has to delete it later.
  // On failure the unique_ptr frees the buffer on return.
  return ok ? buffer.release() : nullptr;
}

// The library writes the address of its own table into the field.
template <class Table>
void PointTable(ovk::SupportFn request, int32_t id, Table*& field, const char16_t* okText) {
  // The table belongs to the library and must not be deleted here. A refused request leaves the
  // field as it was, null after ClearBindings.
  void* table = nullptr;
  if (request(id, &table) == 0) {
    field = static_cast<Table*>(table);
    plat::debugOut(okText);
  }
}

}  // namespace

OverlaySdk::~OverlaySdk() {
  // Frees this object's tables only. The library stays in the shared holder; Unload is what
  // releases it.
  FreeInterfaces();
}

bool OverlaySdk::IsLoaded() {
  return Library() != nullptr;
}

const ovk::StartRecord& OverlaySdk::GameStartRecord() {
  // Built on first use and kept for the process, so the address handed to the library stays valid.
  static const ovk::StartRecord record = [] {
    ovk::StartRecord r;
    r.size = sizeof(ovk::StartRecord);
    r.gameNumber = 577;
    r.gameName = u"Corvane";
    r.version = u"1.0.0.0";
    r.value16 = 4;
    r.value20 = 2000;
    r.empty = u"";
    r.areaName = u"1服";
    r.value32 = -1;
    r.value36 = -1;
    r.text40 = u"174";
    r.value44 = 2;
    return r;
  }();
  return record;
}

void OverlaySdk::Init(const ovk::StartRecord& record) {
  // Also ends here when the library was already loaded, so it is not started a second time.
  if (!Load()) return;
  int32_t result;
  // Both extended exports must be present before the wide one is used; with just one of them the
  // plain start is tried.
  if (ovkInitExA_ && ovkInitExW_)
    result = ovkInitExW_(ovk::kVersion, &record);
  else if (ovkInit_)
    result = ovkInit_(ovk::kVersion);
  else
    return;
  if (result != 0) return;  // loaded, but without tables: every call does nothing
  // Without the Direct3D table the other tables are dropped as well, so a partly answered query
  // leaves no bindings.
  if (!QueryInterfaces()) FreeInterfaces();
}

void OverlaySdk::ClearBindings() {
  // Only sets pointers to null. Tables this object owns must be deleted before, as FreeInterfaces
  // does, or they would be lost.
  dx9_ = nullptr;
  userA_ = nullptr;
  userW_ = nullptr;
  configure_ = nullptr;
  customizeA_ = nullptr;
  customizeW_ = nullptr;
  communityA_ = nullptr;
  communityW_ = nullptr;
  ovkInit_ = nullptr;
  ovkInitExA_ = nullptr;
  ovkInitExW_ = nullptr;
  ovkSupportW_ = nullptr;
  ovkSupportA_ = nullptr;
  ovkSupportExA_ = nullptr;
  ovkSupportExW_ = nullptr;
  ovkTerminal_ = nullptr;
}

bool OverlaySdk::Load() {
  // Set before anything can fail. With no library Render therefore returns 1, its value for an
  // active overlay without a table, not the 0 of an inactive one.
  active_ = true;
  FreeInterfaces();
  // The holder is shared, so a library loaded through another object counts too. Only the call
  // that puts it there ends up with bindings.
  if (Library()) return false;

  const std::u16string programDir = Vorn::GetProgramDir();
  std::u16string path = ReadOverlayDllPath();
  // Three places are tried in order: the registry's path, the program folder and its Sidelamp
  // subfolder. A registry path that names no existing file falls through to the next.
  if (path.empty() || !plat::DynLib::exists(path)) {
    path = programDir + u"\\Sidelamp.dll";
    if (!plat::DynLib::exists(path)) {
      path = programDir + u"\\Sidelamp\\Sidelamp.dll";
      if (!plat::DynLib::exists(path)) return false;
    }
  }
  // Held locally until its exports are checked, so that an unsuitable library never reaches the
  // shared holder.
  std::unique_ptr<plat::DynLib> library = plat::DynLib::load(path);
  if (!library) return false;

  ovkInit_ = library->function<ovk::InitFn>("ovkInit");
  ovkInitExA_ = library->function<ovk::InitExAFn>("ovkInitExA");
  ovkInitExW_ = library->function<ovk::InitExWFn>("ovkInitExW");
  ovkTerminal_ = library->function<ovk::TerminalFn>("ovkTerminal");
  ovkSupportW_ = library->function<ovk::SupportFn>("ovkSupportW");
  ovkSupportA_ = library->function<ovk::SupportFn>("ovkSupportA");
  ovkSupportExA_ = library->function<ovk::SupportExFn>("ovkSupportExA");
  ovkSupportExW_ = library->function<ovk::SupportExFn>("ovkSupportExW");
  // Only these four exports are required. The extended ones are optional and decide later which
  // way Init starts the library and QueryInterfaces asks for tables.
  if (ovkInit_ && ovkTerminal_ && ovkSupportA_ && ovkSupportW_) {
    Library() = std::move(library);
    return true;
  }
  // The pointers lead into the library that is about to be freed, so they are cleared first.
  ClearBindings();
  return false;  // the library is freed here
}

bool OverlaySdk::QueryInterfaces() {
  if (ovkSupportExA_ && ovkSupportExW_) {
    // Records who owns the tables: true means buffers allocated here, which FreeInterfaces
    // deletes. A wrong value would leak them or delete the library's own memory.
    extended_ = true;
    plat::debugOut(u"ovkSupportEx \n");
    dx9_ = RequestTable<ovk::Dx9Table>(ovkSupportExW_, ovk::kDx9Id, u"G_OVKExportDx9 ok\n",
                                       u"G_OVKExportDx9 error\n");
    userA_ = RequestTable<ovk::UserTableA>(ovkSupportExA_, ovk::kUserId, u"ovkUserInterface A ok\n",
                                           u"ovkUserInterface A error\n");
    userW_ = RequestTable<ovk::UserTableW>(ovkSupportExW_, ovk::kUserId, u"ovkUserInterface W ok\n",
                                           u"ovkUserInterface W error\n");
    // The extended way asks the wide export for this table, the plain way below asks the narrow
    // one.
    configure_ = RequestTable<ovk::ConfigureTable>(
        ovkSupportExW_, ovk::kConfigureId, u"ovkConfigureInterface  ok\n", u"ovkConfigureInterface  error\n");
    customizeA_ =
        RequestTable<ovk::CustomizeTableA>(ovkSupportExA_, ovk::kCustomizeId, u"ovkCustomizeInterface A ok\n",
                                           u"ovkCustomizeInterface A error\n");
    customizeW_ =
        RequestTable<ovk::CustomizeTableW>(ovkSupportExW_, ovk::kCustomizeId, u"ovkCustomizeInterface W ok\n",
                                           u"ovkCustomizeInterface W error\n");
    // The community tables are requested only in this branch; with the plain exports both stay
    // null.
    communityA_ = RequestTable<ovk::CommunityTable>(ovkSupportExA_, ovk::kCommunityId,
                                                    u"OVKUserCommunityInterface A OK\n",
                                                    u"OVKUserCommunityInterface A error\n");
    communityW_ = RequestTable<ovk::CommunityTable>(ovkSupportExW_, ovk::kCommunityId,
                                                    u"OVKUserCommunityInterface W OK\n",
                                                    u"OVKUserCommunityInterface W error\n");
  } else if (ovkSupportW_ && ovkSupportA_) {
    extended_ = false;
    plat::debugOut(u"ovkSupport \n");
    PointTable(ovkSupportW_, ovk::kDx9Id, dx9_, u"G_OVKExportDx9 ok\n");
    PointTable(ovkSupportA_, ovk::kUserId, userA_, u"ovkUserInterface A ok\n");
    PointTable(ovkSupportW_, ovk::kUserId, userW_, u"ovkUserInterface W ok\n");
    PointTable(ovkSupportA_, ovk::kConfigureId, configure_, u"ovkConfigureInterface  ok\n");
    PointTable(ovkSupportW_, ovk::kCustomizeId, customizeW_, u"ovkCustomizeInterface W ok\n");
    PointTable(ovkSupportA_, ovk::kCustomizeId, customizeA_, u"ovkCustomizeInterface A ok\n");
  }
  // The other tables may be missing, since the wrappers check their own table before each call.
  return dx9_ != nullptr;
}

void OverlaySdk::FreeInterfaces() {
  // Tables from the plain exports are the library's and are left alone. Tables that were refused
  // are null, and deleting null does nothing.
  if (extended_) {
    delete dx9_;
    delete userA_;
    delete userW_;
    delete configure_;
    delete customizeA_;
    delete customizeW_;
    delete communityA_;
    delete communityW_;
  }
  // Flag and pointers are reset together, so a second call finds nothing to delete.
  extended_ = false;
  callbackRecord_.reset();
  ClearBindings();
}

void OverlaySdk::Unload() {
  if (Library()) {
    // The shutdown export and the request below run code inside the library, so both must come
    // before the holder is emptied.
    if (ovkTerminal_) ovkTerminal_();
    // Replaces the registered record with one that has a null owner before the library goes.
    SetCallbackRecord(0, 0, 0, nullptr);
    Library().reset();
  }
  FreeInterfaces();
}

bool OverlaySdk::SetCallbackRecord(int32_t a, int32_t b, int32_t c, void* owner) {
  if (!ovkSupportExA_) return false;
  // The same allocation is reused by later calls, so the address given to the library does not
  // change while a record is registered.
  if (!callbackRecord_) callbackRecord_ = std::make_unique<ovk::CallbackRecord>();
  *callbackRecord_ = ovk::CallbackRecord{0, a, b, c, owner};
  // The record is kept as a member because the library receives its address. If the library
  // refuses it, it is freed and the caller gets false.
  if (ovkSupportExA_(ovk::kCallbackRecordId, callbackRecord_.get(),
                     static_cast<int32_t>(sizeof(ovk::CallbackRecord))) == 0)
    return true;
  callbackRecord_.reset();
  return false;
}

bool OverlaySdk::InitDevice(void* device, void* presentParameters, int32_t zero) {
  if (!dx9_ || !dx9_->Start) return false;
  // Here nonzero means success, unlike the table requests, where 0 does.
  return dx9_->Start(device, presentParameters, zero) != 0;
}

int32_t OverlaySdk::Render(int32_t a, int32_t b) {
  if (!active_) return 0;
  if (!dx9_ || !dx9_->Render) return 1;
  return dx9_->Render(a, b);
}

void OverlaySdk::OnDeviceReset(void* presentParameters) {
  if (dx9_ && dx9_->DeviceReset) dx9_->DeviceReset(presentParameters);
}

void OverlaySdk::OnDeviceLost() {
  if (dx9_ && dx9_->DeviceLost) dx9_->DeviceLost();
}

intptr_t OverlaySdk::WndProc(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                             intptr_t* result) {
  // 1 tells the caller that the message was not used, so an inactive or missing overlay leaves it
  // to the game.
  if (!active_ || !dx9_) return 1;
  // The extended handler is preferred as it can also fill in the result; with the older one,
  // *result is not touched.
  if (dx9_->WndProcEx) return dx9_->WndProcEx(window, message, wParam, lParam, result);
  if (dx9_->WndProc) return dx9_->WndProc(window, message, wParam, lParam);
  return 1;
}

int32_t OverlaySdk::OpenLoginDialog(ovk::LoginCallback callback, void* userData, int32_t zero) {
  // Without the table or its entry the caller gets -1 and the callback is never called from here.
  if (!userA_ || !userA_->OpenLoginDialog) return -1;
  return userA_->OpenLoginDialog(callback, userData, zero);
}

int32_t OverlaySdk::Notify(const void* notice, int32_t b) {
  if (!userA_ || !userA_->Notify) return -1;
  return userA_->Notify(notice, b);
}

void OverlaySdk::NotifyUserLeft() {
  if (userW_ && userW_->UserLeft) userW_->UserLeft();
}

void OverlaySdk::SetUserInfo(const void* record) {
  if (userW_ && userW_->SetUserInfo) userW_->SetUserInfo(record);
}

void OverlaySdk::ConfigureMode(int32_t value) {
  if (configure_ && configure_->SetMode) configure_->SetMode(value);
}

int32_t OverlaySdk::ConfigurePosition(int32_t x, int32_t y) {
  if (!configure_ || !configure_->SetPosition) return 0;
  return configure_->SetPosition(x, y);
}

int32_t OverlaySdk::GetWindowRect(const char16_t* name, ovk::WindowRect* rect) {
  // Nonzero means there is no rectangle, which makes CenterLoginDialog stop before it reads one.
  if (!customizeW_ || !customizeW_->GetWindowRect) return 1;
  return customizeW_->GetWindowRect(name, rect);
}

int32_t OverlaySdk::SetWindowRect(const char16_t* name, const ovk::WindowRect* rect) {
  if (!customizeW_ || !customizeW_->SetWindowRect) return 1;
  return customizeW_->SetWindowRect(name, rect);
}

int32_t OverlaySdk::CenterLoginDialog(int32_t displayWidth, int32_t displayHeight) {
  ovk::WindowRect rect;
  // Fills in the dialog's present size, which the position is computed from; width and height are
  // passed back unchanged.
  if (GetWindowRect(u"ovkUserLoginDialog", &rect) != 0) return 0;
  // A dialog 400 wide on a 1024 display starts at (1024 - 400) / 2 = 312. Vertically, 468 on 768
  // leaves 300, and the cast cuts the quotient to 249, which puts the dialog low on the screen
  // rather than in the middle.
  rect.x = (displayWidth - rect.width) / 2;
  // The height is divided by the single-precision 1.2, so 300 / 1.2 falls just below 250.
  rect.y = static_cast<int32_t>(static_cast<double>(displayHeight - rect.height) / static_cast<double>(1.2f));
  SetWindowRect(u"ovkUserLoginDialog", &rect);
  return 1;
}
