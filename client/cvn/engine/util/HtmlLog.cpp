// The HTML log, the error box and the timing statistics.
#include "client/cvn/engine/util/HtmlLog.h"

#include <cstdarg>
#include <cstdlib>

#include "client/cvn/engine/util/FileUtil.h"
#include "platform/core/Clock.h"
#include "platform/fs/Files.h"
#include "platform/shell/Shell.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"

namespace {

// Turns text into font-marked HTML, converts it to ANSI bytes and appends it to the log file under
// one mutex. Formatting and wrapping happen first, so each Write call carries a complete piece of
// output. A null file_ stands both for a failed open and for a closed log, and writing then does
// nothing. The timing statistics are separate: ProfileScope measures a duration and hands it to
// RecordProfileSample, which updates a process-wide map without a lock.
constexpr std::u16string_view kBlue = u"<font face=\"Arial\" size=\"2\" color=\"#0000FF\">";
constexpr std::u16string_view kRed = u"<font face=\"Arial\" size=\"2\" color=\"#FF0000\">";
constexpr std::u16string_view kEndTag = u"</font><br>";

constexpr std::u16string_view kHeader =
    u"<html><head><title>Log File 系统日志</title></head><body>\n\n"
    u"<font face=\"Arial\" size=\"4\" color=\"#000000\"><b><u>Log File</u></b></font><br>\n"
    u"<font face=\"Arial\" size=\"2\" color=\"#000000\">\n"
    u"Start Logging. 开始记录. \n"
    u"</font><br>\n";

constexpr std::u16string_view kFooter = u"</body></html>\n";

// Caps only sum and count; the minimum and maximum keep following later samples.
constexpr int kProfileSampleLimit = 1000;

std::map<std::string, ProfileStat, std::less<>>& ProfileStats() {
  static std::map<std::string, ProfileStat, std::less<>> stats;
  return stats;
}

}  // namespace

HtmlLog::HtmlLog() : HtmlLog(GetProgramDir() + u"\\Log.htm") {}

HtmlLog::HtmlLog(std::u16string_view path) {
  file_ = plat::File::open(path, plat::File::Mode::CreateAlways);
  Write(kHeader);
}

HtmlLog::~HtmlLog() {
  Close();
}

// The conversion runs before the lock is taken, so threads wait only for the file write itself.
void HtmlLog::Write(std::u16string_view text) {
  const std::string bytes = plat::toCodePage(text, plat::kAnsi);
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == nullptr) return;
  file_->write(bytes.data(), bytes.size());
}

// The extra 4 in the reservation covers the four line breaks added around the text and after the
// end tag.
void HtmlLog::Block(std::u16string_view fontElement, std::u16string_view text) {
  std::u16string block;
  block.reserve(fontElement.size() + text.size() + kEndTag.size() + 4);
  block.append(fontElement).append(u"\n").append(text).append(u"\n").append(kEndTag).append(u"\n\n");
  Write(block);
}

void HtmlLog::Notice(const char16_t* format, ...) {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  const std::u16string text = plat::vformatW(format, args);
  va_end(args);
  std::u16string line;
  line.reserve(kBlue.size() + text.size() + kEndTag.size() + 1);
  line.append(kBlue).append(text).append(kEndTag).append(u"\n");
  Write(line);
}

void HtmlLog::NoticeText(std::u16string_view text) {
  Block(kBlue, text);
}

void HtmlLog::Error(const char16_t* format, ...) {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  const std::u16string text = plat::vformatW(format, args);
  va_end(args);
  Block(kRed, text);
}

void HtmlLog::ErrorText(std::u16string_view text) {
  Block(kRed, text);
}

// Footer and reset share one lock, so no other thread's line can land behind the footer.
void HtmlLog::Close() {
  const std::string footer = plat::toCodePage(kFooter, plat::kAnsi);
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == nullptr) return;
  file_->write(footer.data(), footer.size());
  file_.reset();
}

HtmlLog& GetHtmlLog() {
  // Never destroyed, so that code running at exit can still call it safely; the file is
  // closed (with its footer) when the process exits.
  static HtmlLog* log = [] {
    auto* l = new HtmlLog();
    std::atexit([] { GetHtmlLog().Close(); });
    return l;
  }();
  return *log;
}

// The log entry follows once messageBox returns. NoticeText does no formatting, so a percent sign
// in the text stays literal.
void ShowErrorBox(std::u16string_view text, std::u16string_view caption) {
  plat::messageBox(0, text, caption, plat::kMbOk);
  GetHtmlLog().NoticeText(text);
}

void RecordProfileSample(std::string_view name, double seconds) {
  auto& stats = ProfileStats();
  auto it = stats.find(name);
  if (it == stats.end()) {
    // The first sample seeds both extremes; starting from the default 0 would pin the minimum of
    // positive durations at 0.
    stats.emplace(std::string(name), ProfileStat{seconds, seconds, seconds, 1});
    return;
  }
  ProfileStat& s = it->second;
  if (seconds > s.maximum) s.maximum = seconds;
  if (seconds < s.minimum) s.minimum = seconds;
  if (s.count < kProfileSampleLimit) {
    s.sum += seconds;
    ++s.count;
  }
}

const std::map<std::string, ProfileStat, std::less<>>& GetProfileStats() {
  return ProfileStats();
}

ProfileScope::ProfileScope(std::string name) : name_(std::move(name)), startMs_(plat::clock().millis()) {}

ProfileScope::~ProfileScope() {
  // Unsigned subtraction survives a counter wrap: start 4294967000 and end 204 give 500 ms.
  const uint32_t ticks = plat::clock().millis() - startMs_;
  RecordProfileSample(name_, ticks / 1000.0);
}
