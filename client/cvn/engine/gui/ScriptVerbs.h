// The verbs of whole-program scripts that need the engine (see
// platform/script/ScriptRunner.h for the file, the loop and the platform's own verbs):
//   wait EVENT [SECONDS]  until the named event is delivered (default 30 s; the last
//                         word is the time when it is a number)
//   waitnode NAME [SECONDS]  until a scene node of that name is shown (default 30 s)
//   waitgone NAME [SECONDS]  until no scene node of that name is shown
//   key NAME              a key by the keyboard's name ("Enter", "Esc", "F2", "A"),
//                         or a chord with Ctrl, Shift or Alt ("Ctrl+V")
//   keydown NAME / keyup NAME  a key pressed and held until a later keyup lets it go
//   post EVENT            the named event, queued with an empty argument (for controls
//                         a screen does not show yet)
//   clicknode NAME        a click at the centre of the first shown scene node of that name
//                         (in waitnode, waitgone and clicknode, "*" and "?" in the
//                         name are wildcards)
//   dump FILE             the scene tree as text: names, screen positions, sizes,
//                         visibility, label texts
//   shot FILE             the last presented frame as PNG
// A program calls StartScriptFromEnvironment() once its window exists, before its main
// loop, and keeps the runner until the loop ends.
#pragma once

#include <memory>
#include <string>

namespace plat {
class ScriptRunner;
}

namespace Vorn {

class SceneNode;

void RegisterEngineScriptVerbs(plat::ScriptRunner& runner);

// The script of CVN_SCRIPT with every verb, attached to the idle pass; null when the
// variable is unset.
std::unique_ptr<plat::ScriptRunner> StartScriptFromEnvironment();

// The tree under a node as text, one node a line, indented by depth (UTF-8).
std::string DumpSceneTree(SceneNode& root);

}  // namespace Vorn
