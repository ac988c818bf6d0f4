// The crash reporter stand-in.
#include "stubs/crash/Crash.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Utf.h"
#include "platform/fs/Files.h"
#include "platform/fs/PathMap.h"

namespace Crash {
namespace {

// Catches fatal signals, writes a report folder with a stack trace and then lets the earlier
// signal action deal with the signal. Install saves the previous actions, Handler calls
// WriteReport, and WriteReport runs the user callback, which may add files through AddFile while
// the report is open. The state is global because a signal handler receives no context of its own.
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// The entries of previous match kSignals by index and are put back only while installed is true.
struct State {
  bool installed = false;
  Callback callback = nullptr;
  std::string email, title;
  struct sigaction previous[kSignalCount];
};
State g_state;

struct ReportData {
  std::u16string folder;
  std::FILE* text = nullptr;
};
// Set only while the callback runs; AddFile compares against it to refuse a handle that was kept
// after its report ended.
ReportData* g_current = nullptr;
// Outlives the local ReportData, so the pointer WriteReport returns stays usable until the next
// report replaces the string.
std::u16string g_lastFolder;
volatile sig_atomic_t g_inHandler = 0;

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV (access violation)";
    case SIGABRT:
      return "SIGABRT (abort)";
    case SIGFPE:
      return "SIGFPE (arithmetic error)";
    case SIGILL:
      return "SIGILL (illegal instruction)";
    case SIGBUS:
      return "SIGBUS (bus error)";
    default:
      return "signal";
  }
}

std::u16string JoinPath(const std::u16string& folder, std::u16string_view name) {
  std::u16string p = folder;
  if (!p.empty() && p.back() != u'\\') p += u'\\';
  p += name;
  return p;
}

// The name is built from UTC time and the process id. If it is taken, "-1", "-2" and so on are
// tried; an empty result means that a folder could not be created.
std::u16string MakeReportFolder() {
  std::u16string base = JoinPath(plat::currentFolder(), u"Crash");
  if (!plat::files::isFolder(base) && !plat::files::makeFolder(base)) return {};
  plat::TimeOfDay now = plat::clock().timeOfDay();
  std::time_t secs = static_cast<std::time_t>(now.sec);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char name[64];
  std::snprintf(name, sizeof name, "%04d%02d%02d-%02d%02d%02d-%d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(getpid()));
  std::u16string folder = JoinPath(base, plat::asciiToUtf16(name));
  for (int n = 1; plat::files::exists(folder); ++n)
    folder = JoinPath(base, plat::asciiToUtf16(name) + u"-" + plat::asciiToUtf16(std::to_string(n)));
  if (!plat::files::makeFolder(folder)) return {};
  return folder;
}

void Handler(int sig) {
  if (g_inHandler) {  // a fault inside the report: give up at once
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_inHandler = 1;
  WriteReport(sig);
  // The handlers from before Install (the default one, or a sanitizer's) take the signal.
  Uninstall();
  // The signal is blocked while its own handler runs, so this one stays pending until the return
  // and then meets the restored action.
  raise(sig);
}

}  // namespace

bool Install(Callback callback, const char* supportEmail, const char* title) {
  // Without this, a second Install would save Handler itself as the previous action, and Uninstall
  // could no longer bring back the original one.
  if (g_state.installed) Uninstall();
  g_state.callback = callback;
  g_state.email = supportEmail ? supportEmail : "";
  g_state.title = title ? title : "";
  struct sigaction sa {};
  sa.sa_handler = Handler;
  sigemptyset(&sa.sa_mask);
  bool ok = true;
  for (int i = 0; i < kSignalCount; ++i)
    if (sigaction(kSignals[i], &sa, &g_state.previous[i]) != 0) ok = false;
  g_state.installed = true;
  return ok;
}

void Uninstall() {
  if (!g_state.installed) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_state.previous[i], nullptr);
  g_state.installed = false;
}

bool AddFile(Report report, const char* file, const char* description) {
  auto* data = static_cast<ReportData*>(report);
  if (!data || data != g_current || !file || !*file) return false;
  std::u16string source = plat::utf8ToUtf16(file);
  // Both separators count, so "a\b/c.txt" is stored as "c.txt".
  std::u16string name = source.substr(
      source.find_last_of(u"\\/") == std::u16string::npos ? 0 : source.find_last_of(u"\\/") + 1);
  bool ok = plat::files::copy(source, JoinPath(data->folder, name), false);
  if (data->text)
    std::fprintf(data->text, "file: %s (%s)%s\n", file, description ? description : "",
                 ok ? "" : " - could not be copied");
  return ok;
}

const char16_t* WriteReport(int sig) {
  ReportData data;
  data.folder = MakeReportFolder();
  g_lastFolder = data.folder;
  // Without a folder there is nothing to add files to, so the callback is skipped and the caller
  // gets an empty string.
  if (data.folder.empty()) return g_lastFolder.c_str();
  data.text = plat::files::openStd(JoinPath(data.folder, u"report.txt"), "wb");
  if (data.text) {
    std::fprintf(data.text, "title: %s\nsupport: %s\nsignal: %d %s\n", g_state.title.c_str(),
                 g_state.email.c_str(), sig, SignalName(sig));
    std::fprintf(data.text, "stack:\n");
    // backtrace_symbols_fd writes straight to the descriptor, so the buffered header must go out
    // first or it would land behind the stack.
    std::fflush(data.text);
    void* frames[64];
    int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, fileno(data.text));
  }
  g_current = &data;
  if (g_state.callback) g_state.callback(&data);
  g_current = nullptr;
  if (data.text) std::fclose(data.text);
  return g_lastFolder.c_str();
}

}  // namespace Crash
