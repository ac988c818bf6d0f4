// Message boxes and shell requests.
//
// messageBox: every box is recorded (tests read and clear the records) and written to
// stderr, then answered: by the presenter a backend installed (a real dialog), else by
// the answer function a test installed, else with the box's default button (IDOK for an
// OK box). Safe to call from any thread.
//
// shellOpen: every request is recorded. URLs (http:, https:, mailto:) are handed to
// xdg-open only when the environment has CVN_OPEN_URLS=1. Program files (relative to the
// current folder; "X.exe" runs "X" when only that exists) are started, with their execute
// bits set and the parameters split like a Windows command line, only when the environment
// has CVN_RUN_PROGRAMS=1. Tests leave both unset.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Buttons (low four bits of the flags), default button and answers, with the values
// the program's code compares against.
enum : uint32_t {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbAbortRetryIgnore = 0x2,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbRetryCancel = 0x5,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
  kMbDefButton2 = 0x100,
  kMbDefButton3 = 0x200,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7 };

struct MessageBoxRecord {
  uint32_t owner = 0;  // window id, 0 = none
  std::u16string text;
  std::u16string caption;
  uint32_t flags = 0;
  int answer = 0;
};

int messageBox(uint32_t owner, std::u16string_view text, std::u16string_view caption, uint32_t flags);
// The answer a box with these flags gets when nobody chooses: its default button.
int defaultMessageBoxAnswer(uint32_t flags);

std::vector<MessageBoxRecord> messageBoxes();  // in the order shown
// The records in the order shown, and forgets them. A unit test takes the boxes it
// expects: its main fails it for any left over.
std::vector<MessageBoxRecord> takeMessageBoxes();
void clearMessageBoxes();
// A test's answers (nullptr: default buttons). Called outside any lock.
void setMessageBoxAnswers(std::function<int(const MessageBoxRecord&)> answer);
// A backend's real dialog (nullptr: none). Called outside any lock.
void setMessageBoxPresenter(std::function<int(const MessageBoxRecord&)> present);
// Whether boxes are echoed to stderr (on by default).
void setMessageBoxEcho(bool on);

struct ShellRequest {
  std::u16string verb;    // "open", or "" for the default verb
  std::u16string target;  // URL or program/file path
  std::u16string params;
  int show = 0;
  std::u16string folder;  // the current folder when asked
};

bool shellOpen(std::u16string_view verb, std::u16string_view target, std::u16string_view params, int show);
std::vector<ShellRequest> shellRequests();
void clearShellRequests();

}  // namespace plat
