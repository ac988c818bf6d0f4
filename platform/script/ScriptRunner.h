// Whole-program scripts: a text file named by the environment variable CVN_SCRIPT, one
// step a line, run on the user-interface thread as frames pass (from the window
// system's idle hook, once per idle pass), so that a test drives the real program
// headless and reads what it shows without comparing pixels.
//
// The platform owns the file and the loop and knows the verbs of its own: "type TEXT"
// (typed keys; characters outside ASCII as an input-method commit), "click X Y" (client
// coordinates), "drag X1 Y1 X2 Y2" (the right button held from one point to the other),
// "webpage ADDRESS [SECONDS]" (waits until a page engine was sent to the address),
// "clipboard TEXT" (the text on the clipboard; "\xHH" stands for the character HH),
// "sleep SECONDS" (the program runs on meanwhile), "quit" (the quit message). A program
// registers the verbs that need what it shows ("wait", "key", "clicknode", "dump", "shot"
// come from the engine). Blank lines and lines starting with "#" are skipped.
//
// A step that fails (an unknown verb, a wait that runs out, an unknown node) ends the
// program with status 2 after a line on standard error saying which step failed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plat {

struct ScriptStep {
  int line = 0;          // line number in the file
  std::string verb;      // the first word
  std::string argument;  // the rest of the line after the verb and its blanks
};

enum class StepState { kDone, kPending, kFailed };

// A verb runs its step once per idle pass until it is done or has failed. `first` is
// true on the first call for a step; a failing verb puts its reason into `error`.
using ScriptVerb = std::function<StepState(const ScriptStep& step, bool first, std::string& error)>;

class ScriptRunner {
 public:
  // The lines of a script; `name` is how failure lines call it.
  ScriptRunner(const std::string& text, std::string name);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // The script of CVN_SCRIPT (a host path), or null when the variable is unset or
  // empty. A file that cannot be read ends the program with status 2.
  static std::unique_ptr<ScriptRunner> FromEnvironment();

  // Adds or replaces a verb. A verb that posts input (keys, clicks) runs only after the
  // program has dispatched the events of the input a step before it posted.
  void registerVerb(const std::string& verb, ScriptVerb handler, bool postsInput = false);
  bool hasVerb(const std::string& verb) const { return verbs_.count(verb) != 0; }
  // Runs the steps from the window system's idle hook from now on.
  void attach();
  // One idle pass: runs steps until one is pending or the script is done. Returns false
  // once the script has ended (every step done, or a step failed).
  bool pass();

  bool finished() const { return next_ >= steps_.size(); }
  const std::vector<ScriptStep>& steps() const { return steps_; }
  // The failure line of a failed step (empty while none failed).
  const std::string& failure() const { return failure_; }
  // Tests: a failed step records its line here and posts the quit message (status 2)
  // instead of ending the program.
  void setFailureEndsProgram(bool ends) { failureEndsProgram_ = ends; }

 private:
  void fail(const ScriptStep& step, const std::string& reason);

  std::string name_;
  std::vector<ScriptStep> steps_;
  std::map<std::string, ScriptVerb> verbs_;
  size_t next_ = 0;
  std::set<std::string> inputVerbs_;
  bool started_ = false;     // the current step has had its first call
  bool inputTaken_ = false;  // the last step posted input, whose events may be undispatched
  bool failureEndsProgram_ = true;
  std::string failure_;
};

// Splits "text 12.5" into the text before a trailing number and the number; no number:
// the whole text and nothing.
std::pair<std::string, std::optional<double>> SplitTrailingNumber(const std::string& argument);

}  // namespace plat
