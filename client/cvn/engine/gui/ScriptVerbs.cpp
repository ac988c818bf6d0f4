// The engine's verbs of whole-program scripts.
#include "client/cvn/engine/gui/ScriptVerbs.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUILabel.h"
#include "client/cvn/engine/input/Keyboard.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "platform/core/Clock.h"
#include "platform/gfx/ImageLoader.h"
#include "platform/keys/Keys.h"
#include "platform/script/ScriptRunner.h"
#include "platform/window/InputInjector.h"

namespace Vorn {

namespace {

// Supplies a script runner with verbs that wait for events or scene nodes, press keys, click, post
// events and write out the scene tree or the last frame. The runner calls a verb with its step, a
// flag for the step's first call and an error text, and the verb answers done, pending or failed.
// Waiting verbs answer pending and keep their state between calls, setting it up anew on each
// first call; the others finish in one call. StartScriptFromEnvironment registers the verbs before
// it attaches the runner.
constexpr double kDefaultWaitSeconds = 30;

using plat::ScriptStep;
using plat::StepState;

// Listens for one event name until the step that made it ends.
class EventWatch : public EventBase {
 public:
  explicit EventWatch(const std::u16string& name) { GetEventManager().Register(name, this); }
  // Name and argument are ignored, since the watch is registered for a single name; it only notes
  // that the event came.
  int32_t OnEvent(const std::u16string&, const std::u16string&) override {
    seen = true;
    return kEventContinue;
  }
  bool seen = false;
};

// The time limit of a waiting step: the trailing number of its argument, or the default.
struct StepLimit {
  uint32_t startMs = 0;
  double seconds = 0;

  void Start(std::optional<double> limit) {
    startMs = plat::clock().millis();
    seconds = limit.value_or(kDefaultWaitSeconds);
  }
  // With a 32-bit millisecond count the unsigned difference stays right across a wrap: a start of
  // 4294967290 and a present value of 10 give 16. A limit of 0 has passed at once.
  bool Passed() const { return double(plat::clock().millis() - startMs) >= seconds * 1000; }
  // "<what> within N s"
  std::string Failure(const char* what) const {
    char text[32];
    // The format drops needless zeros, so 30 is shown as "30" and 2.5 as "2.5".
    std::snprintf(text, sizeof text, "%g", seconds);
    return std::string(what) + " within " + text + " s";
  }
};

// "wait EVENT [SECONDS]": the watch lives in the runner's verb, so it goes with it.
plat::ScriptVerb MakeWait() {
  struct State {
    std::unique_ptr<EventWatch> watch;
    StepLimit limit;
  };
  // Copies of the verb share this one state, and so do all "wait" steps of a script, which is why
  // the first call of each step must set it up afresh.
  auto state = std::make_shared<State>();
  return [state](const ScriptStep& step, bool first, std::string& error) {
    if (first) {
      // "Dlg Load 5" splits into the name "Dlg Load" and 5 seconds; without a number the default
      // limit applies.
      auto [name, seconds] = plat::SplitTrailingNumber(step.argument);
      if (name.empty()) {
        error = "expected an event name";
        return StepState::kFailed;
      }
      // Listening starts here, so an event dispatched before this step began does not count.
      state->watch = std::make_unique<EventWatch>(Utf8ToWide(name));
      state->limit.Start(seconds);
    }
    // Tested before the limit, so an event that came just before a late call still counts as
    // success.
    if (state->watch->seen) {
      state->watch.reset();
      return StepState::kDone;
    }
    if (state->limit.Passed()) {
      state->watch.reset();
      error = state->limit.Failure("the event did not come");
      return StepState::kFailed;
    }
    return StepState::kPending;
  };
}

// Taps one key with optional modifiers in front, as in "Ctrl+Shift+A": the modifiers go down in
// order, the key is tapped, and the modifiers come up again, all in one call.
StepState Key(const ScriptStep& step, bool, std::string& error) {
  std::u16string name = Utf8ToWide(step.argument);
  std::vector<uint32_t> modifiers;
  for (;;) {
    const size_t plus = name.find(u'+');
    // A plus sign in first place is the key itself: "Ctrl++" loses "Ctrl+" and leaves "+" as the
    // key name.
    if (plus == std::u16string::npos || plus == 0) break;
    const std::u16string head = name.substr(0, plus);
    // Any other word before a plus sign stays part of the key name, so a key whose own name holds
    // a plus can still be found.
    if (head != u"Ctrl" && head != u"Shift" && head != u"Alt") break;
    modifiers.push_back(uint32_t(ScanCodeOfKeyName(head)));
    name.erase(0, plus + 1);
  }
  const int32_t scan = ScanCodeOfKeyName(name);
  // Checked before anything is injected, so an unknown key name leaves no modifier held down.
  if (scan < 0) {
    error = "no key of that name";
    return StepState::kFailed;
  }
  plat::InputInjector input;
  for (uint32_t m : modifiers) input.key(m, true);
  input.tap(uint32_t(scan));
  // Released in the reverse of the order in which they were pressed.
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) input.key(*it, false);
  return StepState::kDone;
}

// "keydown NAME" / "keyup NAME": one key held down until a later step lets it go, so a
// click in between is made with the key held.
StepState KeyChange(const ScriptStep& step, bool down, std::string& error) {
  const int32_t scan = ScanCodeOfKeyName(Utf8ToWide(step.argument));
  if (scan < 0) {
    error = "no key of that name";
    return StepState::kFailed;
  }
  plat::InputInjector().key(uint32_t(scan), down);
  return StepState::kDone;
}

// "post EVENT": the named event with an empty argument, queued as a control posts it.
StepState PostEvent(const ScriptStep& step, bool, std::string& error) {
  if (step.argument.empty()) {
    error = "expected an event name";
    return StepState::kFailed;
  }
  GetEventManager().Post(Utf8ToWide(step.argument), u"", false);
  return StepState::kDone;
}

// The name may hold the wildcards "*" and "?" (for names with a number the script cannot
// know, such as a dialog's buttons).
SceneNode* FindShownNode(SceneNode& node, const std::u16string& name) {
  // Searches depth first, with the node before its children, and the first match wins. A node that
  // matches but is not shown does not end the search; its children and the nodes after it are
  // still tried.
  if (WildcardMatch(node.GetName(), name) && node.IsShown()) return &node;
  for (SceneNode* child : node.ChildDrawList())
    if (SceneNode* found = FindShownNode(*child, name)) return found;
  return nullptr;
}

// "waitnode NAME [SECONDS]": until a scene node of that name is shown; with `gone`
// ("waitgone"), until none is.
plat::ScriptVerb MakeWaitNode(bool gone) {
  struct State {
    std::u16string name;
    StepLimit limit;
  };
  auto state = std::make_shared<State>();
  return [state, gone](const ScriptStep& step, bool first, std::string& error) {
    if (first) {
      auto [name, seconds] = plat::SplitTrailingNumber(step.argument);
      if (name.empty()) {
        error = "expected a node name";
        return StepState::kFailed;
      }
      state->name = Utf8ToWide(name);
      state->limit.Start(seconds);
    }
    // Without gone the step is done once a node is found, with gone once none is. The tree is
    // searched again on every call, so no node pointer is held while the scene changes.
    if ((FindShownNode(GetSceneManager().GetRoot(), state->name) != nullptr) != gone) return StepState::kDone;
    if (state->limit.Passed()) {
      error = state->limit.Failure(gone ? "a scene node of that name is still shown"
                                        : "no shown scene node of that name");
      return StepState::kFailed;
    }
    return StepState::kPending;
  };
}

// Clicks the middle of the first shown node that matches. It does not wait for the node, so a
// script puts "waitnode" before it when the node may come later.
StepState ClickNode(const ScriptStep& step, bool, std::string& error) {
  SceneNode* node = FindShownNode(GetSceneManager().GetRoot(), Utf8ToWide(step.argument));
  if (!node) {
    error = "no shown scene node of that name";
    return StepState::kFailed;
  }
  // The middle is cut to a whole pixel: x 100 and width 51 give 125.5, so the click lands at 125.
  plat::InputInjector().click(int(node->GetScreenXf() + float(node->GetWidth()) / 2),
                              int(node->GetScreenYf() + float(node->GetHeight()) / 2));
  return StepState::kDone;
}

// The same walk as FindShownNode, but it compares the text of labels instead of node names.
SceneNode* FindShownLabel(SceneNode& node, const std::u16string& text) {
  if (auto* label = dynamic_cast<GUILabel*>(&node);
      label && node.IsShown() && WildcardMatch(label->GetText(), text))
    return &node;
  for (SceneNode* child : node.ChildDrawList())
    if (SceneNode* found = FindShownLabel(*child, text)) return found;
  return nullptr;
}

// "clicklabel TEXT": a click in the middle of the first shown label whose text matches
// (with the wildcards "*" and "?"), for rows whose names a script cannot know.
StepState ClickLabel(const ScriptStep& step, bool, std::string& error) {
  SceneNode* node = FindShownLabel(GetSceneManager().GetRoot(), Utf8ToWide(step.argument));
  if (!node) {
    error = "no shown label with that text";
    return StepState::kFailed;
  }
  plat::InputInjector().click(int(node->GetScreenXf() + float(node->GetWidth()) / 2),
                              int(node->GetScreenYf() + float(node->GetHeight()) / 2));
  return StepState::kDone;
}

// Writes one line per node, indented two spaces per level, then its children in draw order. A
// button at 4, 5 might read "Ok (4, 5) 40x20 visible".
void DumpNode(SceneNode& node, int depth, std::string& out) {
  out.append(size_t(depth) * 2, ' ');
  out += WideToUtf8(node.GetName());
  out += " (" + std::to_string(node.GetScreenX()) + ", " + std::to_string(node.GetScreenY()) + ") ";
  out += std::to_string(node.GetWidth()) + "x" + std::to_string(node.GetHeight());
  out += node.IsVisible() ? " visible" : " hidden";
  if (auto* label = dynamic_cast<GUILabel*>(&node)) {
    std::string text = WideToUtf8(label->GetText());
    std::string quoted;
    // Escaping the line feed keeps each node on one line, and escaping quotes and backslashes
    // keeps the end of the text clear. Going byte by byte does not harm UTF-8, as the bytes of its
    // longer characters are all above the ASCII range.
    for (char c : text) {
      if (c == '\n')
        quoted += "\\n";
      else if (c == '"' || c == '\\')
        quoted += std::string("\\") + c;
      else
        quoted += c;
    }
    out += " text=\"" + quoted + "\"";
  }
  out += '\n';
  for (SceneNode* child : node.ChildDrawList()) DumpNode(*child, depth + 1, out);
}

StepState Dump(const ScriptStep& step, bool, std::string& error) {
  std::ofstream file(step.argument, std::ios::binary | std::ios::trunc);
  // If the file did not open, the stream has already failed and this writes nothing, so the single
  // check below covers that case too.
  file << DumpSceneTree(GetSceneManager().GetRoot());
  if (!file) {
    error = "the file cannot be written";
    return StepState::kFailed;
  }
  return StepState::kDone;
}

StepState Shot(const ScriptStep& step, bool, std::string& error) {
  // Saves the last presented frame, not one still being drawn, so there must be a device that has
  // presented at least once.
  const plat::gfx::Device* device = GetDisplayState().device.get();
  if (!device || device->presentCount() == 0) {
    error = "no frame has been presented";
    return StepState::kFailed;
  }
  if (plat::gfx::savePng(device->presented(), step.argument) != plat::gfx::kOk) {
    error = "the file cannot be written";
    return StepState::kFailed;
  }
  return StepState::kDone;
}

}  // namespace

std::string DumpSceneTree(SceneNode& root) {
  std::string out;
  DumpNode(root, 0, out);
  return out;
}

void RegisterEngineScriptVerbs(plat::ScriptRunner& runner) {
  runner.registerVerb("wait", MakeWait());
  runner.registerVerb("waitnode", MakeWaitNode(false));
  // A second call gives "waitgone" a state of its own, apart from that of "waitnode".
  runner.registerVerb("waitgone", MakeWaitNode(true));
  runner.registerVerb("key", Key, true);
  runner.registerVerb("keydown", [](const ScriptStep& step, bool, std::string& error) {
    return KeyChange(step, true, error);
  });
  runner.registerVerb("keyup", [](const ScriptStep& step, bool, std::string& error) {
    return KeyChange(step, false, error);
  });
  runner.registerVerb("post", PostEvent);
  runner.registerVerb("clicknode", ClickNode, true);
  runner.registerVerb("clicklabel", ClickLabel, true);
  runner.registerVerb("dump", Dump);
  runner.registerVerb("shot", Shot);
}

// Null means that the environment asks for no script. Otherwise the caller owns the runner, which
// already has its verbs and is attached.
std::unique_ptr<plat::ScriptRunner> StartScriptFromEnvironment() {
  std::unique_ptr<plat::ScriptRunner> runner = plat::ScriptRunner::FromEnvironment();
  if (!runner) return nullptr;
  RegisterEngineScriptVerbs(*runner);
  runner->attach();
  return runner;
}

}  // namespace Vorn
