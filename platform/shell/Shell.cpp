// Recorded message boxes and shell requests.
#include "platform/shell/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/Utf.h"
#include "platform/fs/Files.h"
#include "platform/fs/PathMap.h"
#include "platform/text/Case.h"

extern char** environ;

namespace plat {
namespace {

// Everything the functions below share; m guards all the other fields, so each access takes it
// first.
struct State {
  std::mutex m;
  std::vector<MessageBoxRecord> boxes;
  std::vector<ShellRequest> requests;
  std::function<int(const MessageBoxRecord&)> answer;
  std::function<int(const MessageBoxRecord&)> presenter;
  bool echo = true;
};

State& state() {
  static State s;
  return s;
}

bool isUrl(std::u16string_view t) {
  for (std::u16string_view scheme : {u"http:", u"https:", u"mailto:"})
    if (t.size() >= scheme.size() && equalsNoCase(t.substr(0, scheme.size()), scheme)) return true;
  return false;
}

// Only the exact value "1" switches a feature on; unset, empty or "true" leave it off.
bool envIsOne(const char* name) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, "1") == 0;
}

// args is taken by value because argv needs writable pointers into strings that live until the
// spawn call returns. With searchPath the program is looked up in PATH.
void spawn(const std::string& program, std::vector<std::string> args, bool searchPath) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  // Both calls return an error number rather than setting errno, and pid is valid only when that
  // is 0. A child nobody waits for would stay a zombie, hence the thread.
  int rc = searchPath ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                      : posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  // Reap it in the background; the request's result is not waited for.
  if (rc == 0) std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

// Parameters split as a Windows program's command line is: blanks separate, double
// quotes group, a backslash before a quote makes it literal.
std::vector<std::string> splitParams(std::u16string_view params) {
  std::vector<std::string> out;
  std::u16string cur;
  // inArg is kept apart from cur being empty, so that a pair of quotes with nothing between them
  // still yields an empty argument.
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < params.size(); ++i) {
    char16_t c = params[i];
    // A backslash before anything but a quote is an ordinary character, so C:\dir stays whole. The
    // input a "b c" \"d gives three arguments: a, then b c, then "d.
    if (c == '\\' && i + 1 < params.size() && params[i + 1] == '"') {
      cur.push_back('"');
      inArg = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) out.push_back(utf16ToUtf8(cur));
      cur.clear();
      inArg = false;
    } else {
      cur.push_back(c);
      inArg = true;
    }
  }
  // The last argument has no blank after it to push it; an unclosed quote also ends here.
  if (inArg) out.push_back(utf16ToUtf8(cur));
  return out;
}

// Starts a program file (relative names start at the current folder). Our programs have
// no ".exe": "Launcher.exe" runs "Launcher" when only that exists. Windows runs any
// program file, so the execute bits are set first.
void runProgram(std::u16string_view target, std::u16string_view params) {
  std::u16string name(target);
  // The name as given wins if that file exists; only otherwise is the ending cut. The size test
  // keeps a bare ".exe" from becoming an empty name.
  if (!files::isFile(name) && name.size() > 4 &&
      equalsNoCase(std::u16string_view(name).substr(name.size() - 4), u".exe"))
    name.resize(name.size() - 4);
  auto host = PathMap::toHost(name);
  // Checks the name again, since it may have been shortened above; a missing file ends the request
  // silently.
  if (!host || !files::isFile(name)) return;
  // Takes up a failure to change the permissions, so that it does not throw; the start is tried
  // regardless.
  std::error_code ec;
  std::filesystem::permissions(*host,
                               std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add, ec);
  spawn(host->string(), splitParams(params), false);
}

}  // namespace

// The low four bits of flags pick the row of buttons and bits 8 to 11 the default button in it.
// 0x104 gives row 4, column 1: kIdNo. Rows with fewer than three buttons repeat their last one,
// and values out of range fall back to 0.
int defaultMessageBoxAnswer(uint32_t flags) {
  static const int buttons[][3] = {
      {kIdOk, kIdOk, kIdOk},      {kIdOk, kIdCancel, kIdCancel}, {kIdAbort, kIdRetry, kIdIgnore},
      {kIdYes, kIdNo, kIdCancel}, {kIdYes, kIdNo, kIdNo},        {kIdRetry, kIdCancel, kIdCancel},
  };
  uint32_t set = flags & 0xF;
  if (set > 5) set = 0;
  uint32_t def = (flags >> 8) & 0xF;
  if (def > 2) def = 0;
  return buttons[set][def];
}

int messageBox(uint32_t owner, std::u16string_view text, std::u16string_view caption, uint32_t flags) {
  MessageBoxRecord rec{owner, std::u16string(text), std::u16string(caption), flags, 0};
  State& s = state();
  std::function<int(const MessageBoxRecord&)> chooser;
  bool echo;
  {
    std::lock_guard<std::mutex> lock(s.m);
    // A presenter takes precedence over an answer function. The choice is copied so that it can be
    // called below with the mutex released: it may then open another box or use these functions
    // itself, which would deadlock on the held mutex.
    chooser = s.presenter ? s.presenter : s.answer;
    echo = s.echo;
  }
  if (echo) {
    std::string line = "[box] " + utf16ToUtf8(caption) + ": " + utf16ToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  // The chooser sees the record with answer still 0. The box is stored only after it returns, so a
  // box opened meanwhile comes earlier in the list.
  rec.answer = chooser ? chooser(rec) : defaultMessageBoxAnswer(flags);
  std::lock_guard<std::mutex> lock(s.m);
  s.boxes.push_back(rec);
  return rec.answer;
}

// Hands out a copy, so the caller can walk it while other threads add boxes.
std::vector<MessageBoxRecord> messageBoxes() {
  std::lock_guard<std::mutex> lock(state().m);
  return state().boxes;
}

// Reads and empties the list under one lock, so no box recorded between a separate read and clear
// gets lost.
std::vector<MessageBoxRecord> takeMessageBoxes() {
  std::lock_guard<std::mutex> lock(state().m);
  return std::exchange(state().boxes, {});
}

void clearMessageBoxes() {
  std::lock_guard<std::mutex> lock(state().m);
  state().boxes.clear();
}

// An empty function brings back the default button as the answer.
void setMessageBoxAnswers(std::function<int(const MessageBoxRecord&)> answer) {
  std::lock_guard<std::mutex> lock(state().m);
  state().answer = std::move(answer);
}

void setMessageBoxPresenter(std::function<int(const MessageBoxRecord&)> present) {
  std::lock_guard<std::mutex> lock(state().m);
  state().presenter = std::move(present);
}

void setMessageBoxEcho(bool on) {
  std::lock_guard<std::mutex> lock(state().m);
  state().echo = on;
}

bool shellOpen(std::u16string_view verb, std::u16string_view target, std::u16string_view params, int show) {
  // The current folder is stored with the request, as it may change before the record is read.
  ShellRequest r{std::u16string(verb), std::u16string(target), std::u16string(params), show, currentFolder()};
  {
    std::lock_guard<std::mutex> lock(state().m);
    state().requests.push_back(r);
  }
  if (isUrl(target)) {
    // Addresses and programs have separate switches; with its switch off, a request is only
    // recorded. verb and show do not influence what is started, and the result is true either way.
    if (envIsOne("CVN_OPEN_URLS")) spawn("xdg-open", {utf16ToUtf8(target)}, true);
  } else if (envIsOne("CVN_RUN_PROGRAMS")) {
    runProgram(target, params);
  }
  return true;
}

std::vector<ShellRequest> shellRequests() {
  std::lock_guard<std::mutex> lock(state().m);
  return state().requests;
}

void clearShellRequests() {
  std::lock_guard<std::mutex> lock(state().m);
  state().requests.clear();
}

}  // namespace plat
