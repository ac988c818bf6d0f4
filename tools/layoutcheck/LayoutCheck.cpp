// The layout data check.
#include "tools/layoutcheck/LayoutCheck.h"

#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "client/cvn/engine/core/EventManager.h"
#include "client/cvn/engine/gui/GUIList.h"
#include "client/cvn/engine/gui/LayoutLoader.h"
#include "client/cvn/engine/package/zPak.h"
#include "client/cvn/engine/render/DisplayState.h"
#include "client/cvn/engine/scene/SceneManager.h"
#include "client/cvn/engine/scene/SceneNode.h"
#include "client/cvn/engine/util/FileUtil.h"
#include "client/cvn/engine/util/LanguageTable.h"
#include "client/cvn/engine/util/Settings.h"
#include "client/cvn/engine/util/StringUtil.h"
#include "client/cvn/engine/xml/LayoutAttributes.h"
#include "platform/fs/PathMap.h"
#include "platform/gfx/Device.h"
#include "platform/shell/Shell.h"

namespace layoutcheck {

namespace {

using Vorn::ByteBuffer;

// The software device the textures of the layouts go to, in the display state.
bool InstallDevice(int width, int height) {
  using namespace plat::gfx;
  PresentParams pp;
  pp.windowed = true;
  pp.backBufferWidth = uint32_t(width);
  pp.backBufferHeight = uint32_t(height);
  pp.backBufferFormat = Fmt::X8R8G8B8;
  pp.swapEffect = kSwapDiscard;
  pp.enableAutoDepthStencil = true;
  pp.autoDepthStencilFormat = Fmt::D16;
  std::unique_ptr<Device> device;
  auto system = System::create(kSdkVersion);
  if (!system || failed(system->createDevice(0, 1, kHardwareVertexProcessing, pp, device))) return false;
  DisplayState& display = GetDisplayState();
  // Taken from the device before the move below, which leaves the local pointer empty.
  display.presentation = device->presentParams();
  display.device = std::move(device);
  display.colourDepth = 32;
  return true;
}

// Compares the last four characters without regard to case, so "A.XML" passes. The length test
// comes first because size() - 4 would wrap around on a shorter name.
bool IsXmlName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return tail == ".xml";
}

// Every ".xml" file under the folder (a Windows path), as package names below base.
void ListLoose(const std::u16string& folder, const std::u16string& name, std::set<std::string>& out) {
  for (const std::u16string& file : Vorn::ListFolder(folder, u"*", false)) {
    // Only the last path component is kept and joined to the package-style prefix, giving names
    // such as "\UI\Default\Bad.xml". The set merges a loose file with a packaged one of the same
    // name.
    const std::u16string part = Vorn::GetFileName(file, true, false);
    if (IsXmlName(Vorn::WideToNarrow(part))) out.insert(Vorn::WideToNarrow(name + u"\\" + part));
  }
  for (const std::u16string& sub : Vorn::ListFolder(folder, u"*", true)) {
    const std::u16string part = Vorn::GetFileName(sub, true, false);
    ListLoose(sub, name + u"\\" + part, out);
  }
}

enum class Kind { kLayout, kTemplate, kOther };

// Decides how CheckProgramFolder treats a file. Text that does not parse, or has no root, counts
// as a layout so that the real loader gets to complain about it. A "UI" document with list
// placeholders anywhere in its raw text is a template, and a different root, such as
// "MouseCursor", makes it kOther, which is skipped.
Kind KindOf(std::string_view bytes) {
  TiXmlDocument doc;
  if (Vorn::ParseXmlText(doc, bytes) != Vorn::XmlParseResult::kOk)
    return Kind::kLayout;  // the loader reports it
  const TiXmlElement* root = doc.RootElement();
  if (doc.FirstChildElement("UI")) {
    return bytes.find("$listitem.") != std::string_view::npos ||
                   bytes.find("$list.") != std::string_view::npos
               ? Kind::kTemplate
               : Kind::kLayout;
  }
  return root ? Kind::kOther : Kind::kLayout;
}

struct Found {
  std::string element;
  int line = 0;
  std::string text;
  // Makes Found usable as a map key and sets the order of the report: by line first, so problems
  // without a line (0) come before those that have one.
  bool operator<(const Found& o) const {
    return std::tie(line, element, text) < std::tie(o.line, o.element, o.text);
  }
};

// The references LNG(KEY) of a layout whose key neither the current language file nor the
// English one holds (the player would read "E_rr_oR").
std::vector<std::string> UnknownLanguageKeys(std::string_view text) {
  // Serves as the default value when reading an ini file, so that a missing key can be told from
  // one whose text is empty.
  const std::u16string kMarker = u"\x01";
  const std::u16string current = Vorn::GetLanguageTable().GetFileName();
  const std::u16string english = Vorn::GetProgramDir() + u"\\Lng\\ENG.ini";
  std::vector<std::string> unknown;
  for (size_t at = text.find("LNG("); at != std::string_view::npos; at = text.find("LNG(", at + 1)) {
    const size_t close = text.find(')', at);
    // An unclosed reference ends the scan, as no later one could have a closing bracket either.
    if (close == std::string_view::npos) break;
    // For "LNG(OWN)" at offset 0 the bracket is at 7, so three characters from offset 4 are taken:
    // "OWN".
    const std::u16string key = Vorn::AnsiToWide(std::string(text.substr(at + 4, close - at - 4)));
    // A lookup of a missing key writes it into the English file with the text "E_rr_oR".
    auto missing = [&key, &kMarker](const std::u16string& file) {
      const std::u16string value = Vorn::ReadIniString(u"lng", key, kMarker, 512, file);
      return value == kMarker || value == u"E_rr_oR";
    };
    // A text in either file is enough. A key used twice is listed twice here; the caller's map
    // merges the two.
    if (missing(current) && missing(english)) unknown.push_back(Vorn::WideToUtf8(key));
  }
  return unknown;
}

// The mouse reaches a node only through parents that take the mouse themselves (the
// overlap walk does not go below a node without the mouse's key). A control that takes
// clicks inside a container that lets the mouse through never gets them. Lists are left
// out: their owners switch a list's mouse on and off while the program runs.
constexpr uint8_t kMouseKey = 254;

// Walks the children of node, not node itself. passing is the outermost ancestor that lets the
// mouse through, or null while there is none; once set it is handed down unchanged. With a button
// Go inside Inner inside Outer, both containers letting the mouse through, the report therefore
// names Outer.
void FindUnreachableControls(const Vorn::SceneNode& node, const Vorn::SceneNode* passing,
                             std::vector<Found>& found) {
  for (const auto& [name, child] : node.Children()) {
    // Skips the list together with everything below it.
    if (dynamic_cast<const Vorn::GUIList*>(child.get())) continue;
    const bool takesMouse = child->LayerKeys().count(kMouseKey) != 0;
    if (takesMouse && passing) {
      found.push_back({"", 0,
                       Vorn::WideToUtf8(name) + " takes clicks inside " +
                           Vorn::WideToUtf8(passing->GetName()) +
                           ", which lets the mouse through (penetr=\"1\"): they never reach it"});
      // Nothing below a reported control is searched, so its own children add no further lines.
      continue;
    }
    FindUnreachableControls(*child, passing ? passing : (takesMouse ? nullptr : child.get()), found);
  }
}

}  // namespace

// Gathers the layout names from the package and the loose folder, loads each layout at every
// resolution and merges equal problems into one line. Problems reach found by four ways: the
// layout sink, the missing file handler, the mouse walk and the recorded message boxes. The
// program folder is set first because later steps, such as the search for the English language
// file, start from it.
int CheckProgramFolder(const std::string& hostFolder, std::ostream& out) {
  std::error_code ec;
  const std::filesystem::path host = std::filesystem::absolute(hostFolder, ec);
  if (ec || !std::filesystem::is_directory(host)) {
    out << hostFolder << ": not a folder\n";
    return -1;
  }
  const std::u16string folder = plat::PathMap::fromHost(host.string());
  Vorn::SetProgramDir(folder);
  // The boxes are not echoed; they are collected after each load and turned into report lines.
  plat::setMessageBoxEcho(false);
  plat::clearMessageBoxes();
  std::u16string language =
      Vorn::ReadIniString(u"Options", u"Language", u"ENG", 256, folder + u"\\setting.ini");
  if (language.empty() || language == u"Default") language = u"ENG";
  Vorn::GetLanguageTable().Load(language);
  const auto& sizes = kResolutions;
  // One device of the largest size serves the whole run; for each resolution only the width and
  // height in the display state change.
  if (!InstallDevice(sizes.back().width, sizes.back().height)) {
    out << hostFolder << ": no software device\n";
    return -1;
  }

  Vorn::zPak& pak = Vorn::GetzPak();
  std::set<std::string> names;
  // The package is opened only when both of its files exist, so a folder with nothing but loose
  // layouts can be checked too.
  if (Vorn::FileExists(folder + u"\\cvn.idx") && Vorn::FileExists(folder + u"\\cvn.dat")) {
    if (!pak.Open(u"cvn")) {
      out << hostFolder << ": the package cannot be opened\n";
      return -1;
    }
    for (const std::string& name : pak.ListFiles())
      if (IsXmlName(name)) names.insert(name);
  }
  if (Vorn::FileExists(folder + u"\\UI")) ListLoose(folder + u"\\UI", u"\\UI", names);

  std::vector<Found> found;
  // This callback and the next hold references to the local found, so both are cleared before the
  // function returns. The early returns above come before they are installed.
  Vorn::SetLayoutProblemSink([&](const Vorn::LayoutProblem& p) {
    found.push_back({p.element, p.line, Vorn::WideToUtf8(p.text)});
  });
  pak.SetMissingFileHandler([&](const std::string& name) {
    found.push_back({"", 0, "missing file " + name});
  });

  int problems = 0, layouts = 0;
  Vorn::SceneNode& root = Vorn::GetSceneManager().GetRoot();
  for (const std::string& name : names) {
    ByteBuffer bytes;
    if (!pak.GetFileAsStream(name, bytes)) continue;
    const Kind kind = KindOf(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (kind == Kind::kOther) continue;
    // Templates count as layouts, while files of another kind have already been passed over.
    ++layouts;
    std::map<Found, std::vector<std::string>> seen;  // each problem and the sizes it came at
    // These do not depend on the resolution, so they are entered with an empty size list and
    // printed without an "(at ...)" suffix.
    for (const std::string& key :
         UnknownLanguageKeys(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
      seen[{"", 0, "no language text for LNG(" + key + ")"}];
    for (const Resolution& size : sizes) {
      DisplayState& display = GetDisplayState();
      display.width = size.width, display.height = size.height;
      // Starts each resolution clean, so a problem is credited only to the sizes at which it
      // occurred.
      found.clear();
      plat::clearMessageBoxes();
      if (kind == Kind::kTemplate) {
        // A template gets no parent node, and its text is handed over directly.
        Vorn::LoadLayoutText(nullptr, Vorn::AnsiToWide(name),
                             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      } else {
        Vorn::SceneNode* holder = root.CreateChild(u"LayoutCheck");
        Vorn::LoadLayoutFile(holder, Vorn::AnsiToWide(name));
        // Runs after loading, when the nodes and their mouse keys exist, and before the holder is
        // removed.
        if (holder) FindUnreachableControls(*holder, nullptr, found);
        // Lets the next resolution build the layout under a fresh holder.
        root.RemoveChildByName(u"LayoutCheck");
      }
      // Handles queued events before the boxes are taken, so a box they raise is counted for this
      // layout and size.
      Vorn::GetEventManager().DispatchQueued();
      // Boxes the loader did not report itself (the scene's own, a missing file's).
      for (const plat::MessageBoxRecord& box : plat::takeMessageBoxes()) {
        const std::string text = Vorn::WideToUtf8(box.text);
        // Compares the text alone, since entries from the sink carry no caption.
        const bool reported =
            std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.text == text; });
        if (!reported) found.push_back({"", 0, Vorn::WideToUtf8(box.caption) + ": " + text});
      }
      for (const Found& f : found)
        seen[f].push_back(std::to_string(size.width) + "x" + std::to_string(size.height));
    }
    for (const auto& [f, at] : seen) {
      out << name << ": ";
      if (!f.element.empty())
        out << f.element << (f.line > 0 ? " line " + std::to_string(f.line) : "") << ": ";
      out << f.text;
      // Sizes are listed only when a problem came at some of them: one seen just at the smallest
      // ends in " (at 800x600)", one seen at all three has no suffix.
      if (!at.empty() && at.size() != sizes.size()) {
        out << " (at";
        for (const std::string& s : at) out << " " << s;
        out << ")";
      }
      out << "\n";
      ++problems;
    }
  }
  Vorn::SetLayoutProblemSink({});
  pak.SetMissingFileHandler({});
  // The shared tooltip window the planes made goes before the process's event manager.
  root.RemoveAllChildren();
  // Leaves no event pending that the removal may have queued.
  Vorn::GetEventManager().DispatchQueued();
  out << layouts << " layouts checked, " << problems << (problems == 1 ? " problem\n" : " problems\n");
  return problems;
}

}  // namespace layoutcheck
