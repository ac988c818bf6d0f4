// What the package code needs from the platform and the engine's utilities: files by
// program path, code-page conversion, the log, the error box and language texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace Vorn::pakio {

std::u16string ProgramDir();
std::u16string MakeAbsolute(std::u16string_view path);

std::string ToAnsi(std::u16string_view text);
std::u16string FromAnsi(std::string_view text);

std::u16string LangText(std::u16string_view key);
void ShowBox(std::u16string_view text, std::u16string_view caption);
void LogError(std::u16string_view text);
void LogInfo(std::u16string_view text);

bool MatchesWildcard(std::u16string_view text, std::u16string_view pattern);

}  // namespace Vorn::pakio
