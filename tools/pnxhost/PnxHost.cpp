// pnxhost's commands.
#include "tools/pnxhost/PnxHost.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/core/Utf.h"
#include "platform/pxcom/Runtime.h"

namespace pnxhost {
namespace {

using namespace pxcom;

// Runs one command against a component library and collects its output and errors in two strings,
// which the caller prints. Run handles registration itself and brackets the other commands with
// coInitialize and coUninitialize. Call and Methods each create an object, hold it in Object so
// that it is released on return, and reach the component through its dispatch interface.
// ParseArgument turns the command line's texts into the values that Call passes on.
constexpr const char* kUsage =
    "usage: pnxhost register LIBRARY\n"
    "       pnxhost unregister LIBRARY\n"
    "       pnxhost call CLASS METHOD [ARG]... [-- METHOD [ARG]...]...\n"
    "       pnxhost methods CLASS\n"
    "ARG: a text, or int:N, real:X, bool:true|false, empty:, null:, str:TEXT\n";

// Gives the eight-digit code and, when resultName knows one, a space and the name, as in
// "0x8002000E DISP_E_BADPARAMCOUNT".
std::string Hex(HResult h) {
  char buf[64];
  const char* name = resultName(h);
  std::snprintf(buf, sizeof buf, "0x%08X%s%s", static_cast<uint32_t>(h), *name ? " " : "", name);
  return buf;
}

std::string Utf8(std::u16string_view s) {
  return plat::utf16ToUtf8(s);
}

// The object, released on every path.
struct Object {
  // Stays null when creation fails, and the destructor then has nothing to release.
  IDispatchLike* p = nullptr;
  ~Object() {
    if (p) p->Release();
  }
};

// Works in two passes: all groups and arguments are checked before the object is created, so a
// mistake in the last call keeps the first from running.
int Call(const std::vector<std::string>& args, std::string* out, std::string* err) {
  if (args.size() < 3) {
    *err += kUsage;
    return 2;
  }
  // METHOD [ARG]... groups separated by "--".
  std::vector<std::vector<std::string>> calls(1);
  // Starts after the command and the class: "call C A 1 -- B" gives the groups {A, 1} and {B}.
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--")
      calls.emplace_back();
    else
      calls.back().push_back(args[i]);
  }
  for (const auto& c : calls) {
    // A leading, trailing or doubled "--" leaves an empty group, which has no method name.
    if (c.empty()) {
      *err += kUsage;
      return 2;
    }
    for (size_t i = 1; i < c.size(); ++i) {
      std::optional<Variant> v = ParseArgument(c[i]);
      if (!v) {
        *err += "pnxhost: malformed argument \"" + c[i] + "\"\n";
        return 2;
      }
      // This pass just checks the syntax, but a text argument already owns a string that has to be
      // freed.
      variantClear(*v);
    }
  }
  Object object;
  HResult h = createInstance(plat::utf8ToUtf16(args[1]), kIidDispatch, reinterpret_cast<void**>(&object.p));
  if (!succeeded(h)) {
    *err += "pnxhost: cannot create " + args[1] + ": " + Hex(h) + "\n";
    return 1;
  }
  for (const auto& c : calls) {
    std::vector<Variant> values;
    // Dereferencing without a test relies on the checking pass above having accepted the same
    // texts.
    for (size_t i = 1; i < c.size(); ++i) values.push_back(*ParseArgument(c[i]));
    Variant result;
    uint32_t argErr = 0;
    h = invokeByName(object.p, plat::utf8ToUtf16(c[0]), values, &result, &argErr);
    // The arguments are cleared before the outcome is looked at, so the error return below does
    // not leak them.
    for (Variant& v : values) variantClear(v);
    if (!succeeded(h)) {
      *err += "pnxhost: " + c[0] + ": " + Hex(h);
      // argErr counts from zero, while the message counts from one.
      if (h == hr::dispTypeMismatch) *err += " (argument " + std::to_string(argErr + 1) + ")";
      *err += "\n";
      variantClear(result);
      return 1;
    }
    // Numbers and other kinds are converted to text in place. If that leaves no string, the call
    // still writes an empty line, so results stay matched to calls.
    if (result.vt != Vt::BStr) variantToText(result);
    *out += Utf8(result.vt == Vt::BStr ? bstrView(result.bstr) : std::u16string_view()) + "\n";
    variantClear(result);
  }
  return 0;
}

int Methods(const std::vector<std::string>& args, std::string* out, std::string* err) {
  if (args.size() != 2) {
    *err += kUsage;
    return 2;
  }
  Object object;
  HResult h = createInstance(plat::utf8ToUtf16(args[1]), kIidDispatch, reinterpret_cast<void**>(&object.p));
  ITypeInfoLite* info = nullptr;
  // Both steps share h, so one message below covers a failed creation and missing type
  // information.
  if (succeeded(h)) h = object.p->GetTypeInfo(0, 0, &info);
  if (!succeeded(h)) {
    *err += "pnxhost: no type information for " + args[1] + ": " + Hex(h) + "\n";
    return 1;
  }
  FuncInfo f;
  // There is no count to ask for; the first index that fails ends the list.
  for (uint32_t i = 0; succeeded(info->GetFuncInfo(i, &f)); ++i) {
    std::string line = std::to_string(f.id) + " " + Utf8(f.name) + "(";
    for (uint16_t p = 0; p < f.paramCount; ++p) line += (p ? ", " : "") + Utf8(f.params[p]);
    *out += line + ")  " + Utf8(f.help) + "\n";
  }
  // Object does not hold this second reference, so it is released by hand.
  info->Release();
  return 0;
}

}  // namespace

std::optional<Variant> ParseArgument(const std::string& text) {
  auto typed = [&](const char* prefix) { return text.rfind(prefix, 0) == 0; };
  Variant v;
  if (typed("int:")) {
    const char* b = text.data() + 4;
    const char* e = text.data() + text.size();
    auto r = std::from_chars(b, e, v.i4);
    // Requires the number to fill the whole rest of the text: "int:" is empty, "int:1x" stops
    // early, and "int:99999999999" overflows 32 bits.
    if (b == e || r.ec != std::errc() || r.ptr != e) return std::nullopt;
    v.vt = Vt::I4;
  } else if (typed("real:")) {
    const char* b = text.data() + 5;
    const char* e = text.data() + text.size();
    auto r = std::from_chars(b, e, v.r8);
    if (b == e || r.ec != std::errc() || r.ptr != e) return std::nullopt;
    v.vt = Vt::R8;
  } else if (typed("bool:")) {
    if (text != "bool:true" && text != "bool:false") return std::nullopt;
    v.vt = Vt::Bool;
    // True is -1, all bits set, as automation's boolean has it.
    v.boolean = text == "bool:true" ? -1 : 0;
  } else if (text == "empty:") {
    v.vt = Vt::Empty;
  } else if (text == "null:") {
    v.vt = Vt::Null;
  } else {
    // "str:" is cut off once, so "str:int:5" is the text "int:5". A text with an unknown prefix is
    // passed whole.
    v = textVariant(plat::utf8ToUtf16(typed("str:") ? text.substr(4) : text));
  }
  return v;
}

int Run(const std::vector<std::string>& args, std::string* out, std::string* err) {
  if (args.empty()) {
    *err += kUsage;
    return 2;
  }
  const std::string& command = args[0];
  if (command == "register" || command == "unregister") {
    if (args.size() != 2) {
      *err += kUsage;
      return 2;
    }
    HResult h = registerServer(args[1], command == "unregister");
    if (!succeeded(h)) {
      *err += "pnxhost: " + std::string(command == "register" ? "DllRegisterServer" : "DllUnregisterServer") +
              " of " + args[1] + " failed: " + Hex(h) + "\n";
      return 1;
    }
    *out += command + "ed " + args[1] + "\n";
    return 0;
  }
  // Remains 2 when the command is neither of the two below.
  int status = 2;
  coInitialize(true);  // a host's user-interface thread
  if (command == "call")
    status = Call(args, out, err);
  else if (command == "methods")
    status = Methods(args, out, err);
  else
    *err += kUsage;
  // Call and Methods have returned by now and released their objects, so the libraries can be
  // unloaded before the runtime is shut down.
  freeUnusedLibraries();
  coUninitialize();
  return status;
}

}  // namespace pnxhost
