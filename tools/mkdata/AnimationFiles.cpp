// ".xac", ".scp" and ".par" writers.
#include "tools/mkdata/AnimationFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/mkdata/SpriteFiles.h"

namespace mkdata {

namespace {

// The shortest text that reads back as the same number.
std::string Number(double v) {
  // The shortest form of a double needs at most 24 characters, so 32 are enough. std::to_chars
  // ignores the locale, so the decimal sign is a point: 0.1 becomes "0.1". It writes no
  // terminating zero, hence the string is built from the end pointer. Pass finite values, since
  // infinity would come out as "inf", which Lua reads as a variable name.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

// The result begins with a space, so calls can be chained straight after an element's name. Only
// the value is escaped; the name goes in as it is and must be a valid XML name.
std::string XmlAttribute(const std::string& name, const std::string& value) {
  std::string out = " " + name + "=\"";
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

// Null means a letter without an element name; MakeXac then writes the letter itself as the
// element.
const char* OperationElement(char kind) {
  switch (kind) {
    case 'B':
      return "Blend";
    case 'C':
      return "Color";
    case 'G':
      return "Grid";
    case 'M':
      return "Move";
    case 'O':
      return "Order";
    case 'R':
      return "Rotate";
    case 'S':
      return "Show";
    case 'T':
      return "Texture";
    case 'Z':
      return "Zoom";
    default:
      return nullptr;
  }
}

// A Lua string literal of any bytes.
std::string LuaString(const std::string& s) {
  // The loop takes bytes as unsigned, because a signed char of 128 or more would be negative and
  // fall under the "less than 32" test. Such bytes pass through unchanged.
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += char(c);
    } else if (c < 32 || c == 127) {
      // The escape has three digits because Lua reads up to three after the backslash. A line feed
      // followed by "5" becomes \0105, read as byte 10 and then "5"; a short \105 would be the
      // letter "i".
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03u", unsigned(c));
      out += escape;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// The value must already be Lua source: strings go through LuaString first, numbers through Number
// or std::to_string.
std::string Global(const char* name, const std::string& value) {
  return std::string(name) + " = " + value + "\n";
}

}  // namespace

std::string MakeXac(int width, int height, const std::vector<XacLayer>& layers,
                    const std::vector<XacAnime>& animations) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XAC" +
                  XmlAttribute("width", std::to_string(width)) +
                  XmlAttribute("height", std::to_string(height)) + ">\n";
  for (const XacLayer& l : layers)
    x += "  <Sprite" + XmlAttribute("file", l.file) + XmlAttribute("Ahoriz", l.across) +
         XmlAttribute("Avert", l.down) + "/>\n";
  for (const XacAnime& a : animations) {
    x += "  <Anime" + XmlAttribute("name", a.name) + XmlAttribute("inv", Number(a.secondsPerFrame)) + ">\n";
    for (const auto& frame : a.frames) {
      x += "    <Frame>\n";
      for (const XacOp& op : frame) {
        // For an unlisted kind the fallback text is a temporary string. It lives until the end of
        // the statement below, so its c_str() is still valid when it is appended.
        const char* element = OperationElement(op.kind);
        x += std::string("      <") + (element ? element : std::string(1, op.kind).c_str());
        // Without a layer no "i" is written and the operation relies on the one before it in the
        // list, so the first operation of a frame should name its layer.
        if (op.layer) x += XmlAttribute("i", std::to_string(*op.layer));
        for (const auto& [name, value] : op.attributes) x += XmlAttribute(name, value);
        x += "/>\n";
      }
      x += "    </Frame>\n";
    }
    x += "  </Anime>\n";
  }
  return x + "</XAC>\n";
}

std::string MakeScp(const std::vector<ScpLayer>& layers, const std::vector<ScpAction>& actions) {
  std::string s = "-- Layers and actions of a scripted sprite.\nlocal layers = {}\n\nfunction OnInit()\n";
  for (const ScpLayer& l : layers) {
    // Each pass declares a new local n, which Lua permits within one block. The value Add returns
    // is stored even when it is not positive, so whatever uses it tests n > 0 first, here and in
    // the actions.
    s += "  local n = Add(" + LuaString(l.file) + ", " + std::to_string(l.columns) + ", " +
         std::to_string(l.rows) + ", " + (l.colourKey ? "true" : "false") + ")\n";
    s += "  layers[#layers + 1] = n\n";
    s += "  if n > 0 then MoveTo(n, " + std::to_string(l.x) + ", " + std::to_string(l.y) + ") end\n";
  }
  s += "end\n";
  for (const ScpAction& a : actions) {
    // The action's index comes from its address within the vector, so the loop variable must stay
    // a reference; a copy would give a meaningless difference. The first action gets posted_0. The
    // flag is declared outside the function so that it keeps its value between calls.
    const std::string posted = "posted_" + std::to_string(&a - actions.data());
    s += "\nlocal " + posted + " = false\n";
    // The name is written unquoted as the function's name, so it must be a valid Lua identifier.
    s += "function " + a.name + "(step, elapsed)\n";
    s += "  local fadeIn, hold, fadeOut, blink = " + Number(a.fadeIn) + ", " + Number(a.hold) + ", " +
         Number(a.fadeOut) + ", " + Number(a.blink) + "\n";
    s += "  local total = fadeIn + hold + fadeOut\n";
    s += "  if elapsed >= total then\n";
    // With an end event, the first call past the total posts it and sets the flag; later calls
    // only return nil. Nothing in the script clears the flag again.
    if (!a.endEvent.empty()) {
      s += "    if not " + posted + " then\n      " + posted + " = true\n";
      s += "      Action(" + LuaString(a.endEvent) + ", \"\", false)\n    end\n    return nil\n";
    } else {
      // Without an end event the time wraps: with a total of 1, an elapsed time of 2.3 becomes
      // 0.3. The generated test for a total above 0 keeps the script from taking a remainder by
      // zero.
      s += "    if total > 0 then elapsed = elapsed % total end\n";
    }
    s += "  end\n";
    // t runs from 100 down to 0 while fading in, stays 0 during the hold and climbs back to 100
    // while fading out, so 100 is the invisible end. With three times of 0.1, elapsed 0.025 gives
    // 75 and elapsed 0.25 gives 50. A fade time of 0 skips its branch, so nothing is divided by
    // zero.
    s += "  local t = 0\n";
    s += "  if elapsed < fadeIn then t = 100 - elapsed / fadeIn * 100\n";
    s += "  elseif elapsed > fadeIn + hold and fadeOut > 0 then t = (elapsed - fadeIn - hold) / fadeOut * "
         "100 end\n";
    // Even-numbered blink periods are shown and odd ones hidden: with blink 0.5, elapsed 0.7 lies
    // in period 1 and is hidden. The test for blink <= 0 comes first and so spares the division.
    s += "  local shown = blink <= 0 or math.floor(elapsed / blink) % 2 == 0\n";
    s += "  for _, n in ipairs(layers) do\n";
    s += "    if n > 0 then SetAlpha(n, t) SetVisible(n, shown) end\n  end\n";
    s += "  return true\nend\n";
  }
  return s;
}

// Each setting becomes one Lua global. The picture goes through LuaString, which doubles the
// backslashes of a package path. The values are not checked, so a minimum above its maximum is
// written as given.
std::string MakeEmitterScript(const EmitterConfig& c) {
  return "-- Emitter configuration.\n" + Global("EMIT_PIC", LuaString(c.picture)) +
         Global("PIC_ANIME_HORIZ", std::to_string(c.across)) +
         Global("PIC_ANIME_VERT", std::to_string(c.down)) + Global("MIN_COLOR_R", std::to_string(c.minRed)) +
         Global("MIN_COLOR_G", std::to_string(c.minGreen)) +
         Global("MIN_COLOR_B", std::to_string(c.minBlue)) +
         Global("MIN_COLOR_A", std::to_string(c.minAlpha)) + Global("MAX_COLOR_R", std::to_string(c.maxRed)) +
         Global("MAX_COLOR_G", std::to_string(c.maxGreen)) +
         Global("MAX_COLOR_B", std::to_string(c.maxBlue)) +
         Global("MAX_COLOR_A", std::to_string(c.maxAlpha)) + Global("MIN_ZOOM", std::to_string(c.minZoom)) +
         Global("MAX_ZOOM", std::to_string(c.maxZoom)) + Global("EMIT_QUOTA", std::to_string(c.quota)) +
         Global("EMIT_RATE", std::to_string(c.rate)) + Global("EMIT_INTERVAL", Number(c.interval)) +
         Global("EMIT_WIDTH", std::to_string(c.width)) + Global("EMIT_HEIGHT", std::to_string(c.height)) +
         Global("SHOW_WIDTH", std::to_string(c.showWidth)) +
         Global("SHOW_HEIGHT", std::to_string(c.showHeight)) + Global("EMIT_RADIAN", Number(c.radian)) +
         Global("EMIT_OFFSET", Number(c.offset)) + Global("MIN_LIVE_TIME", Number(c.minLife)) +
         Global("MAX_LIVE_TIME", Number(c.maxLife)) + Global("MIN_SPEED", std::to_string(c.minSpeed)) +
         Global("MAX_SPEED", std::to_string(c.maxSpeed));
}

// fadeIn and fadeOut are written as BEG_AFFECT_TIME and END_AFFECT_TIME, the only two whose field
// names differ clearly from the globals.
std::string MakeAffectorScript(const AffectorConfig& c) {
  return "-- Affector configuration.\n" + Global("MIN_AFFECT_TIME", Number(c.minAffect)) +
         Global("MAX_AFFECT_TIME", Number(c.maxAffect)) + Global("MIN_SLEEP_TIME", Number(c.minSleep)) +
         Global("MAX_SLEEP_TIME", Number(c.maxSleep)) + Global("BEG_AFFECT_TIME", Number(c.fadeIn)) +
         Global("END_AFFECT_TIME", Number(c.fadeOut)) + Global("AFFECT_MODE", LuaString(c.mode)) +
         Global("AFFECT_X", std::to_string(c.x)) + Global("AFFECT_Y", std::to_string(c.y)) +
         Global("AFFECT_COLOR_R", std::to_string(c.red)) + Global("AFFECT_COLOR_G", std::to_string(c.green)) +
         Global("AFFECT_COLOR_B", std::to_string(c.blue)) +
         Global("AFFECT_COLOR_A", std::to_string(c.alpha)) + Global("AFFECT_ROTA", Number(c.rotation)) +
         Global("AFFECT_ZOOM", Number(c.zoom));
}

std::string MakePar(const std::vector<std::string>& emitterFiles,
                    const std::vector<std::string>& affectorFiles) {
  // Emitters are added before affectors, each in list order. Two empty lists still give a valid
  // script with an empty OnInit.
  std::string s = "-- A particle system.\nfunction OnInit()\n";
  for (const std::string& f : emitterFiles) s += "  AddEmitter(" + LuaString(f) + ")\n";
  for (const std::string& f : affectorFiles) s += "  AddAffector(" + LuaString(f) + ")\n";
  return s + "end\n";
}

namespace {

ByteBuffer Text(const std::string& s) {
  return ByteBuffer(s.begin(), s.end());
}

// A square picture of `size` pixels whose colour at (x, y) a function gives.
template <typename Paint>
ByteBuffer Picture(uint32_t size, Paint paint) {
  // The paint function gets pixel centres, hence the added 0.5. In a picture of 16 the centre is
  // 8, and columns 7 and 8 are sampled at 7.5 and 8.5, equally far from it, so shapes come out
  // symmetric.
  std::vector<uint32_t> px(size_t(size) * size);
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) px[size_t(y) * size + x] = paint(float(x) + 0.5f, float(y) + 0.5f);
  return MakeStx(size, size, px);
}

// Distance of a pixel from the picture's centre.
float FromCentre(float x, float y, uint32_t size) {
  // The size must be the one given to Picture, otherwise the shape is off centre.
  const float c = float(size) / 2;
  return std::hypot(x - c, y - c);
}

constexpr uint32_t kMagenta = 0xFFFF00FFu;  // transparent with the colour key on

}  // namespace

std::vector<PackageFile> AnimationSamples() {
  std::vector<PackageFile> f;
  // The start-up logo: a pale disc on deep blue.
  f.push_back({"\\Pic\\splash\\logo.stx", Picture(256, [](float x, float y) {
                 // The row adds 0 to 63 to the green byte, which starts at 0x20, so it ends at
                 // 0x5F at most and does not carry into red. Row 100 adds 25.
                 const float d = FromCentre(x, y, 256);
                 return d < 80 ? 0xFFE8F0FFu : 0xFF102040u + (uint32_t(y / 4) << 8);
               })});
  f.push_back(
      {"\\Pic\\splash\\logo.scp", Text(MakeScp({{"logo.stx"}}, {{"Render", 0.1, 0.1, 0.1, 0, "Logo OK"}}))});
  // The quest icon: a gold diamond that blinks.
  f.push_back({"\\UI\\Default\\Img\\quest.stx", Picture(32, [](float x, float y) {
                 // The sum of the horizontal and vertical distances from the centre, kept below
                 // 14, draws the diamond.
                 return std::fabs(x - 16) + std::fabs(y - 16) < 14 ? 0xFFFFC020u : kMagenta;
               })});
  // The hold of 1 s covers two blink periods of 0.5 s, one shown and one hidden, so the wrap at
  // the end continues the rhythm evenly.
  f.push_back(
      {"\\UI\\Default\\Img\\quest.scp", Text(MakeScp({{"quest.stx"}}, {{"Render", 0, 1, 0, 0.5, ""}}))});
  // The mail icon of the main screen: a pale envelope that blinks while mail is unread.
  f.push_back({"\\UI\\Default\\Img\\mail.stx", Picture(32, [](float x, float y) {
                 const bool body = x > 3 && x < 29 && y > 8 && y < 25;
                 // The fold is a V from the two upper corners to the middle, falling 0.6 pixels
                 // per column: at x = 16 it is 7.8 below the top edge.
                 const bool flap = std::fabs(y - 8 - (x < 16 ? x - 3 : 29 - x) * 0.6f) < 1.2f;
                 return body ? (flap ? 0xFF806040u : 0xFFF0E8D0u) : kMagenta;
               })});
  f.push_back(
      {"\\UI\\Default\\Img\\mail.scp", Text(MakeScp({{"mail.stx"}}, {{"Render", 0, 1, 0, 0.5, ""}}))});
  // The target mark: a ring that turns and pulses, and a dot that blinks on "Lock".
  f.push_back({"\\Pic\\effect\\ring.stx", Picture(64, [](float x, float y) {
                 const float d = FromCentre(x, y, 64);
                 // Leaving out the eight middle columns cuts gaps at the top and bottom. An
                 // unbroken ring would look the same at every angle.
                 return d > 24 && d < 30 && std::fabs(x - 32) > 4 ? 0xFFFF4040u : kMagenta;
               })});
  f.push_back({"\\Pic\\effect\\dot.stx", Picture(16, [](float x, float y) {
                 return FromCentre(x, y, 16) < 6 ? 0xFFFFFFFFu : kMagenta;
               })});
  std::vector<std::vector<XacOp>> turn, lock;
  // Each frame turns by about pi/8, so eight frames make half a turn, after which the ring with
  // its two opposite gaps looks as at the start and the loop closes smoothly. The zoom runs 90,
  // 95, 100, 105 twice in that time. Only the first operation names layer 0.
  for (int i = 0; i < 8; ++i)
    turn.push_back({XacOp{'M', 0, {{"x", "0"}, {"y", "0"}}},
                    XacOp{'R', std::nullopt, {{"a", Number(i * 0.3926991)}}},
                    XacOp{'Z',
                          std::nullopt,
                          {{"w", std::to_string(90 + i % 4 * 5)}, {"h", std::to_string(90 + i % 4 * 5)}}},
                    XacOp{'S', std::nullopt, {}}});
  // The 16-pixel dot is centred in the 64-pixel picture by (64 - 16) / 2 = 24. The second frame
  // shows the ring alone, which makes the dot blink.
  lock.push_back({XacOp{'S', 0, {}}, XacOp{'M', 1, {{"x", "24"}, {"y", "24"}}}, XacOp{'S', 1, {}}});
  lock.push_back({XacOp{'S', 0, {}}});
  f.push_back({"\\Pic\\effect\\target.xac",
               Text(MakeXac(64, 64, {{"\\Pic\\effect\\ring.stx"}, {"\\Pic\\effect\\dot.stx"}},
                            {{"Render", 0.08, turn}, {"Lock", 0.25, lock}}))});
  // The particle effect: sparks rising from a strip, drifting right and fading.
  f.push_back({"\\Pic\\effect\\spark.stx", Picture(8, [](float x, float y) {
                 return FromCentre(x, y, 8) < 3 ? 0xFFFFE0A0u : kMagenta;
               })});
  EmitterConfig e;
  e.picture = "spark.stx";
  // The maximum colours keep their default of 255, so only the lower bounds are set.
  e.minRed = 220, e.minGreen = 160, e.minBlue = 60;
  e.minZoom = 50, e.maxZoom = 150;
  e.quota = 200, e.rate = 4, e.interval = 0.02;
  e.width = 200, e.height = 4, e.showWidth = 200, e.showHeight = 200;
  // The angle is -pi/2, which points up where y grows downwards.
  e.radian = -1.5707963, e.offset = 0.4;
  e.minLife = 1, e.maxLife = 2.5;
  e.minSpeed = 30, e.maxSpeed = 90;
  AffectorConfig a;
  a.minAffect = 1, a.maxAffect = 2, a.minSleep = 0.5, a.maxSleep = 1;
  a.fadeIn = 0.5, a.fadeOut = 0.5;
  a.x = 20, a.alpha = 40, a.rotation = 2;
  // The names given to MakePar below must match the files added here, as the picture name must
  // match spark.stx.
  f.push_back({"\\Pic\\effect\\sparks.emt", Text(MakeEmitterScript(e))});
  f.push_back({"\\Pic\\effect\\drift.aff", Text(MakeAffectorScript(a))});
  f.push_back({"\\Pic\\effect\\sparks.par", Text(MakePar({"sparks.emt"}, {"drift.aff"}))});
  return f;
}

bool WriteAnimationSamples(const std::string& hostFolder) {
  namespace fs = std::filesystem;
  for (const PackageFile& file : AnimationSamples()) {
    // The leading backslash must go: as a slash it would make the path absolute, and joining it
    // would discard the host folder. Names must therefore not be empty.
    std::string relative = file.name.substr(1);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const fs::path path = fs::path(hostFolder) / relative;
    std::error_code ec;
    // The error code is ignored because a missing folder makes the open fail, which the stream
    // test below reports. Files written before a failure stay.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.content.data()), std::streamsize(file.content.size()));
    if (!out) return false;
  }
  return true;
}

}  // namespace mkdata
