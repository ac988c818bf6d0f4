// Helpers shared by the game session and the in-game screens: language references inside
// texts, time texts, the account's own folder and the preloading of map textures.
#pragma once

#include <cstdint>
#include <string>

// Replaces every "LNG(KEY,NAME,VALUE,...)" by the language text of KEY with each NAME
// replaced by its VALUE (with escapeNewLines, a new line in the language text becomes
// backslash and "n"). Afterwards "@#$%" and "%$#@" become "LNG(" and ")" and the result is
// expanded once more without escaping, so a value can carry a reference of its own. A
// reference without ")" is left as it stands; expansions that keep producing references
// stop after kMaxLngExpansions.
std::u16string ExpandLngText(const std::u16string& text, bool escapeNewLines);
inline constexpr int kMaxLngExpansions = 256;

// "D<BUILD_LEFT_DAY> H:MM:SS" (the days part only when there are days).
std::u16string FormatTimeLeft(int64_t seconds);

// Program folder + "\cache\" + account name + "\": the account's own files.
std::u16string AccountFolder();
// The account's flags file, AccountFolder() + "cache.ini".
std::u16string AccountCacheFile();

// Has the patch list fetch, in the background, each map and picture texture of a fixed
// list that is out of date, so that the first screens of a session find them current.
void PreloadGameData();
