// What the downloaders and the patch list need from the platform and the engine: files
// by Windows path, code-page text, language texts, the error box, named events,
// settings, the package and the window-message loop. One narrow seam, so that the
// download code reads as the update flow and nothing else.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace Vorn {
struct PatchEntry;
}

namespace updateio {

// ---- Files (Windows-style paths) ----
std::FILE* Open(std::u16string_view path, const char* mode);
bool Exists(std::u16string_view path);
int64_t FileSize(std::u16string_view path);  // -1 when the file cannot be examined
bool Remove(std::u16string_view path);
bool Rename(std::u16string_view from, std::u16string_view to);  // fails when `to` exists
bool CreateFolderPath(std::u16string_view folder);
// SHA-1 of the whole file; false (digest unchanged) when it cannot be opened.
bool FileSha1(std::u16string_view path, uint8_t digest[20]);
std::u16string ProgramDir();

// ---- Text ----
std::string ToAnsi(std::u16string_view text);
std::u16string FromAnsi(std::string_view text);
bool WildcardMatch(std::u16string_view text, std::u16string_view pattern);

// ---- Engine ----
std::u16string LangText(std::u16string_view key);
void ShowErrorBox(std::u16string_view text, std::u16string_view caption);
void Post(std::u16string_view name, std::u16string_view argument, bool immediate);
std::u16string ReadSetting(std::u16string_view section, std::u16string_view key, std::u16string_view def);

// ---- Package ----
bool AddFromArchive(std::u16string_view path);
bool IsSameFile(const std::string& name, const Vorn::PatchEntry& entry);
void MarkDeleted(const std::string& name);
// Routes every read of a package file through `hook` first (the on-demand fetch).
void SetPackageFetchHook(std::function<void(const std::string& name)> hook);

// ---- Window messages of the user-interface thread ----
// Takes one message without waiting, translates and dispatches it. Returns whether there
// was one; `quit` tells whether it was the quit message (which is then not dispatched).
bool TakeMessage(bool& quit, int& quitCode);
// Posts the quit message again, so the main loop ends after a wait that consumed it.
void PostQuit(int code);

}  // namespace updateio
