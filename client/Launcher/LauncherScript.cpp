// The launcher's script verbs.
#include "client/Launcher/LauncherScript.h"

#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/script/ScriptRunner.h"
#include "platform/ui/DialogVerbs.h"

namespace {

constexpr auto kWaitLimit = std::chrono::seconds(30);

}  // namespace

void AttachLauncherScript() {
  // Static, because the attached runner goes on working after this function returns. It is made
  // before the variable is removed below, as it is made from the environment.
  static std::unique_ptr<plat::ScriptRunner> runner = plat::ScriptRunner::FromEnvironment();
  // The script drives this launcher only; the game it starts must not run it as well.
  ::unsetenv("CVN_SCRIPT");
  if (!runner) return;
  for (const std::string& verb : plat::ui::dialogVerbNames())
    runner->registerVerb(verb, [verb](const plat::ScriptStep& step, bool, std::string& error) {
      return plat::ui::runDialogVerb(verb, step.argument, error) ? plat::StepState::kDone
                                                                 : plat::StepState::kFailed;
    });
  // A condition is asked again while it is pending. The mutable lambda keeps its deadline between
  // those calls.
  for (const std::string& verb : plat::ui::dialogConditionNames())
    runner->registerVerb(verb, [verb, deadline = std::chrono::steady_clock::time_point()](
                                   const plat::ScriptStep& step, bool first, std::string& error) mutable {
      // Set anew on a step's first call, so a verb used twice gets the full 30 seconds each time.
      if (first) deadline = std::chrono::steady_clock::now() + kWaitLimit;
      const std::optional<bool> holds = plat::ui::checkDialogCondition(verb, step.argument, error);
      // No answer at all means the condition could not be checked, which fails at once; a plain
      // "no" waits.
      if (!holds) return plat::StepState::kFailed;
      if (*holds) return plat::StepState::kDone;
      if (std::chrono::steady_clock::now() < deadline) return plat::StepState::kPending;
      error = "not within 30 seconds (" + error + ")";
      return plat::StepState::kFailed;
    });
  runner->attach();
}
