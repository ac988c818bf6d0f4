// The download code's seam onto the platform and the engine.
#include "client/cvn/net/update/UpdateIo.h"

#include <cstdio>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/package/PatchEntry.h"
#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/HtmlLog.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/fs/Files.h"
#include "platform/window/WindowSystem.h"

namespace updateio {

// Forwards file, text, event, settings, package and message calls to the platform layer and the
// engine, so that callers need neither set of headers. Most functions pass arguments and results
// straight through; a few adapt types or result codes. TakeMessage and PostQuit work as a pair: a
// waiting loop that takes the quit message gets its code and must post it again for the main loop.
std::FILE* Open(std::u16string_view path, const char* mode) {
  return plat::files::openStd(path, mode);
}
bool Exists(std::u16string_view path) {
  return plat::files::exists(path);
}
int64_t FileSize(std::u16string_view path) {
  return plat::files::size(path);
}
bool Remove(std::u16string_view path) {
  return plat::files::remove(path);
}
bool Rename(std::u16string_view from, std::u16string_view to) {
  return plat::files::rename(from, to);
}
bool CreateFolderPath(std::u16string_view folder) {
  return Vorn::CreateFolderPath(folder);
}

// The engine function takes a narrow path, hence the conversion, and only a result of exactly 1
// counts as success.
bool FileSha1(std::u16string_view path, uint8_t digest[20]) {
  return Vorn::FileSha1(Vorn::WideToNarrow(path).c_str(), digest) == 1;
}

std::u16string ProgramDir() {
  return Vorn::GetProgramDir();
}

std::string ToAnsi(std::u16string_view text) {
  return Vorn::WideToNarrow(text);
}
std::u16string FromAnsi(std::string_view text) {
  return Vorn::AnsiToWide(text);
}
bool WildcardMatch(std::u16string_view text, std::u16string_view pattern) {
  return Vorn::WildcardMatch(text, pattern);
}

std::u16string LangText(std::u16string_view key) {
  return Vorn::GetLanguageTable().GetText(key);
}

void ShowErrorBox(std::u16string_view text, std::u16string_view caption) {
  Vorn::ShowErrorBox(text, caption);
}

// Makes its own strings from both views, so the caller's text need only live until the call
// returns.
void Post(std::u16string_view name, std::u16string_view argument, bool immediate) {
  Vorn::GetEventManager().Post(std::u16string(name), std::u16string(argument), immediate);
}

std::u16string ReadSetting(std::u16string_view section, std::u16string_view key, std::u16string_view def) {
  return Vorn::ReadSetting(section, key, def);
}

bool AddFromArchive(std::u16string_view path) {
  return Vorn::GetzPak().AddFromArchive(path);
}

bool IsSameFile(const std::string& name, const Vorn::PatchEntry& entry) {
  return Vorn::GetzPak().IsSameFile(name, entry);
}

void MarkDeleted(const std::string& name) {
  Vorn::GetzPak().MarkDeleted(name);
}

void SetPackageFetchHook(std::function<void(const std::string& name)> hook) {
  Vorn::GetzPak().SetFetchHook(std::move(hook));
}

// The quit flag is reset before the queue is looked at, so it is valid even when there is no
// message. The quit code is written only for a quit message: after PostQuit(7) it becomes 7,
// otherwise it keeps the caller's value.
bool TakeMessage(bool& quit, int& quitCode) {
  plat::Msg msg;
  quit = false;
  if (!plat::windows().peek(msg, true)) return false;
  if (msg.code == plat::kMsgQuit) {
    quit = true;
    quitCode = static_cast<int>(msg.wParam);
    return true;
  }
  // Translation comes before dispatch, as in the usual Windows message loop, so that key presses
  // can also produce character messages.
  plat::windows().translate(msg);
  plat::windows().dispatch(msg);
  return true;
}

void PostQuit(int code) {
  plat::windows().postQuit(code);
}

}  // namespace updateio
