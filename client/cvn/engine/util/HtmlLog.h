// The HTML log "Log.htm" in the program folder: a header, then blue notice lines and red
// error lines, each flushed at once so the file is complete after a crash. Information
// lines are accepted and written nowhere. Text is written in the ANSI code page.
//
// Beside it: the error box helper, which shows a message box and logs its text, and the
// timing statistics.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/fs/Files.h"

class HtmlLog {
 public:
  // Opens program folder + "\Log.htm" (truncating it) and writes the header.
  HtmlLog();
  // The same on another file.
  explicit HtmlLog(std::u16string_view path);
  ~HtmlLog();
  HtmlLog(const HtmlLog&) = delete;
  HtmlLog& operator=(const HtmlLog&) = delete;

  // Information lines: written nowhere.
  void Info(const char16_t* /*format*/, ...) {}
  void InfoText(std::u16string_view) {}
  // Wide printf-style formats (a %s argument is a wide string). Notice writes one blue
  // line; Error writes the red element, the text and the end tag on three lines.
  void Notice(const char16_t* format, ...);
  void NoticeText(std::u16string_view text);
  void Error(const char16_t* format, ...);
  void ErrorText(std::u16string_view text);
  // Writes the footer and closes the file (only while it is open); later lines are lost.
  void Close();

 private:
  void Write(std::u16string_view text);
  void Block(std::u16string_view fontElement, std::u16string_view text);

  std::mutex mutex_;  // keeps the lines of different threads whole
  // Owned here, not behind a C stream, so that leak checkers see the open log as reachable.
  std::unique_ptr<plat::File> file_;
};

// The process-wide log, opened on first use. It is closed (footer written) at exit and
// stays usable afterwards, writing nothing.
HtmlLog& GetHtmlLog();

// Shows a modal message box without owner window and with an OK button, then logs the
// text unchanged as a blue notice.
void ShowErrorBox(std::u16string_view text, std::u16string_view caption);

// Timing statistics of durations in seconds, by name. Used from one thread.
struct ProfileStat {
  double minimum = 0;
  double maximum = 0;
  double sum = 0;
  int count = 0;
};
void RecordProfileSample(std::string_view name, double seconds);
const std::map<std::string, ProfileStat, std::less<>>& GetProfileStats();

// Records the time from its construction to its end under its name.
class ProfileScope {
 public:
  explicit ProfileScope(std::string name);
  ~ProfileScope();
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;

 private:
  std::string name_;
  uint32_t startMs_;
};
