// Whole-program scripts.
#include "platform/script/ScriptRunner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/core/Clock.h"
#include "platform/core/Process.h"
#include "platform/core/Utf.h"
#include "platform/text/Numbers.h"
#include "platform/web/WebEngine.h"
#include "platform/window/InputInjector.h"
#include "platform/window/WindowSystem.h"

namespace plat {

namespace {

constexpr int kFailureStatus = 2;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// "X Y" as two integers.
bool ReadPoint(const std::string& argument, int& x, int& y) {
  std::istringstream in(argument);
  std::string extra;
  return bool(in >> x >> y) && !(in >> extra);
}

}  // namespace

std::pair<std::string, std::optional<double>> SplitTrailingNumber(const std::string& argument) {
  const size_t blank = argument.find_last_of(" \t");
  if (blank == std::string::npos) return {argument, std::nullopt};
  const std::string last = argument.substr(blank + 1);
  char* end = nullptr;
  const double value = std::strtod(last.c_str(), &end);
  if (last.empty() || *end != '\0') return {argument, std::nullopt};
  return {Trim(argument.substr(0, blank)), value};
}

ScriptRunner::ScriptRunner(const std::string& text, std::string name) : name_(std::move(name)) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    ScriptStep step;
    step.line = number;
    const size_t blank = line.find_first_of(" \t");
    step.verb = line.substr(0, blank);
    if (blank != std::string::npos) step.argument = Trim(line.substr(blank));
    steps_.push_back(std::move(step));
  }

  registerVerb(
      "type",
      [](const ScriptStep& step, bool, std::string&) {
        InputInjector().type(utf8ToUtf16(step.argument));
        return StepState::kDone;
      },
      true);
  // "clipboard TEXT": the text (UTF-8; "\xHH" stands for the character HH) put on the
  // clipboard, as another program would, for a paste to take.
  registerVerb("clipboard", [](const ScriptStep& step, bool, std::string& error) {
    std::u16string text;
    const std::u16string given = utf8ToUtf16(step.argument);
    for (size_t i = 0; i < given.size(); ++i) {
      if (given[i] == u'\\' && i + 3 < given.size() && given[i + 1] == u'x') {
        const std::string hex(given.begin() + ptrdiff_t(i) + 2, given.begin() + ptrdiff_t(i) + 4);
        if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
          error = "\\x takes two hexadecimal digits";
          return StepState::kFailed;
        }
        text.push_back(char16_t(std::stoi(hex, nullptr, 16)));
        i += 3;
      } else {
        text.push_back(given[i]);
      }
    }
    Clipboard& clipboard = windows().clipboard();
    if (!clipboard.open()) {
      error = "the clipboard does not open";
      return StepState::kFailed;
    }
    clipboard.empty();
    clipboard.setUnicodeText(text);
    clipboard.close();
    return StepState::kDone;
  });
  registerVerb(
      "click",
      [](const ScriptStep& step, bool, std::string& error) {
        int x = 0, y = 0;
        if (!ReadPoint(step.argument, x, y)) {
          error = "expected two whole numbers, X and Y";
          return StepState::kFailed;
        }
        InputInjector().click(x, y);
        return StepState::kDone;
      },
      true);
  // "webpage ADDRESS [SECONDS]": waits until a page engine was sent to the address.
  registerVerb("webpage", [since = uint32_t(0), seconds = 0.0](const ScriptStep& step, bool first,
                                                               std::string& error) mutable {
    auto [address, limit] = SplitTrailingNumber(step.argument);
    if (address.empty()) {
      error = "expected a page address";
      return StepState::kFailed;
    }
    if (first) {
      since = plat::clock().millis();
      seconds = limit.value_or(30);
    }
    const std::vector<std::u16string> pages = web::fakeNavigations();
    if (std::find(pages.begin(), pages.end(), utf8ToUtf16(address)) != pages.end()) return StepState::kDone;
    if (double(plat::clock().millis() - since) >= seconds * 1000) {
      error = "no page engine was sent there";
      return StepState::kFailed;
    }
    return StepState::kPending;
  });
  // "drag X1 Y1 X2 Y2": the right button pressed at the first point, the pointer moved to
  // the second and the button let go, 100 ms apart on the platform's clock, so the program
  // handles each input in a frame of its own.
  struct Drag {
    int phase = 0;
    uint32_t next = 0;
  };
  registerVerb("drag",
               [drag = std::make_shared<Drag>()](const ScriptStep& step, bool first, std::string& error) {
                 std::istringstream in(step.argument);
                 int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                 std::string extra;
                 if (!(in >> x1 >> y1 >> x2 >> y2) || (in >> extra)) {
                   error = "expected four whole numbers, X1 Y1 X2 Y2";
                   return StepState::kFailed;
                 }
                 if (first) *drag = Drag{0, clock().millis()};
                 if (int32_t(clock().millis() - drag->next) < 0) return StepState::kPending;
                 drag->next = clock().millis() + 100;
                 InputInjector input;
                 switch (drag->phase++) {
                   case 0:
                     input.mouseMove(x1, y1);
                     input.button(Button::Right, true);
                     return StepState::kPending;
                   case 1:
                     input.mouseMove(x2, y2);
                     return StepState::kPending;
                   case 2:
                     input.button(Button::Right, false);
                     return StepState::kPending;
                   default:
                     return StepState::kDone;  // the release has been handled too
                 }
               });
  registerVerb("quit", [](const ScriptStep&, bool, std::string&) {
    windows().postQuit(0);
    return StepState::kDone;
  });
  // "sleep SECONDS": the program runs on for that long (on the platform's clock).
  registerVerb("sleep",
               [until = uint32_t(0)](const ScriptStep& step, bool first, std::string& error) mutable {
                 if (first) {
                   char* end = nullptr;
                   const double seconds = std::strtod(step.argument.c_str(), &end);
                   if (step.argument.empty() || *end != '\0' || !(seconds >= 0 && seconds <= 3600)) {
                     error = "expected a number of seconds up to 3600";
                     return StepState::kFailed;
                   }
                   until = clock().millis() + uint32_t(seconds * 1000);
                 }
                 return int32_t(clock().millis() - until) >= 0 ? StepState::kDone : StepState::kPending;
               });
}

ScriptRunner::~ScriptRunner() = default;

std::unique_ptr<ScriptRunner> ScriptRunner::FromEnvironment() {
  const char* path = std::getenv("CVN_SCRIPT");
  if (!path || !*path) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "CVN_SCRIPT %s: cannot be read\n", path);
    exitProcess(kFailureStatus);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return std::make_unique<ScriptRunner>(text.str(), path);
}

void ScriptRunner::registerVerb(const std::string& verb, ScriptVerb handler, bool postsInput) {
  verbs_[verb] = std::move(handler);
  if (postsInput)
    inputVerbs_.insert(verb);
  else
    inputVerbs_.erase(verb);
}

void ScriptRunner::attach() {
  windows().setIdleHook([this] { pass(); });
}

bool ScriptRunner::pass() {
  while (failure_.empty() && next_ < steps_.size()) {
    const ScriptStep& step = steps_[next_];
    auto verb = verbs_.find(step.verb);
    if (verb == verbs_.end()) {
      fail(step, "unknown verb");
      return false;
    }
    // The events of the last step's input are dispatched in the program's idle work, which
    // runs after this hook: a step that posts input waits one pass for them, so keys typed
    // after a click reach the control the click focused. Other steps (a wait for the
    // click's event) start at once.
    if (inputTaken_ && inputVerbs_.count(step.verb)) {
      inputTaken_ = false;
      return true;
    }
    inputTaken_ = false;
    const bool first = !started_;
    started_ = true;
    std::string error;
    const StepState state = verb->second(step, first, error);
    if (state == StepState::kPending) return true;
    if (state == StepState::kFailed) {
      fail(step, error);
      return false;
    }
    ++next_;
    started_ = false;
    // A step that posted input lets the program take it before the next step runs.
    if (windows().queued() > 0) {
      inputTaken_ = true;
      return next_ < steps_.size();
    }
  }
  return failure_.empty() && next_ < steps_.size();
}

void ScriptRunner::fail(const ScriptStep& step, const std::string& reason) {
  failure_ = name_ + " line " + std::to_string(step.line) + ": " + step.verb +
             (step.argument.empty() ? "" : " " + step.argument) + ": " + reason;
  std::fprintf(stderr, "%s\n", failure_.c_str());
  std::fflush(stderr);
  if (failureEndsProgram_) exitProcess(kFailureStatus);
  windows().postQuit(kFailureStatus);
}

}  // namespace plat
