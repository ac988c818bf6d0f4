// ".xac", ".scp" and ".par" writers.
#include "tools/mkdata/AnimationFiles.h"

#include <charconv>
#include <cstdio>

namespace mkdata {

namespace {

// The shortest text that reads back as the same number.
std::string Number(double v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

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
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += char(c);
    } else if (c < 32 || c == 127) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03u", unsigned(c));
      out += escape;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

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
        const char* element = OperationElement(op.kind);
        x += std::string("      <") + (element ? element : std::string(1, op.kind).c_str());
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
    s += "  local n = Add(" + LuaString(l.file) + ", " + std::to_string(l.columns) + ", " +
         std::to_string(l.rows) + ", " + (l.colourKey ? "true" : "false") + ")\n";
    s += "  layers[#layers + 1] = n\n";
    s += "  if n > 0 then MoveTo(n, " + std::to_string(l.x) + ", " + std::to_string(l.y) + ") end\n";
  }
  s += "end\n";
  for (const ScpAction& a : actions) {
    const std::string posted = "posted_" + std::to_string(&a - actions.data());
    s += "\nlocal " + posted + " = false\n";
    s += "function " + a.name + "(step, elapsed)\n";
    s += "  local fadeIn, hold, fadeOut, blink = " + Number(a.fadeIn) + ", " + Number(a.hold) + ", " +
         Number(a.fadeOut) + ", " + Number(a.blink) + "\n";
    s += "  local total = fadeIn + hold + fadeOut\n";
    s += "  if elapsed >= total then\n";
    if (!a.endEvent.empty()) {
      s += "    if not " + posted + " then\n      " + posted + " = true\n";
      s += "      Action(" + LuaString(a.endEvent) + ", \"\", false)\n    end\n    return nil\n";
    } else {
      s += "    if total > 0 then elapsed = elapsed % total end\n";
    }
    s += "  end\n";
    s += "  local t = 0\n";
    s += "  if elapsed < fadeIn then t = 100 - elapsed / fadeIn * 100\n";
    s += "  elseif elapsed > fadeIn + hold and fadeOut > 0 then t = (elapsed - fadeIn - hold) / fadeOut * "
         "100 end\n";
    s += "  local shown = blink <= 0 or math.floor(elapsed / blink) % 2 == 0\n";
    s += "  for _, n in ipairs(layers) do\n";
    s += "    if n > 0 then SetAlpha(n, t) SetVisible(n, shown) end\n  end\n";
    s += "  return true\nend\n";
  }
  return s;
}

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
  std::string s = "-- A particle system.\nfunction OnInit()\n";
  for (const std::string& f : emitterFiles) s += "  AddEmitter(" + LuaString(f) + ")\n";
  for (const std::string& f : affectorFiles) s += "  AddAffector(" + LuaString(f) + ")\n";
  return s + "end\n";
}

}  // namespace mkdata
