// The real page engine: a WebKitGTK view in a window of its own that lies over the
// control's container window. Built only with CVN_WITH_WEBKIT; used when the GTK backend
// runs on a display. Events come from the view's signals while the GTK backend pumps the
// display's events; documents are read and changed through the page's script, run to
// completion before the call returns (with a time limit).
#include "platform/web/WebKitEngine.h"

#if CVN_WITH_WEBKIT

#include <webkit2/webkit2.h>

#include <chrono>
#include <string>

#include "platform/backend/Backend.h"
#include "platform/core/Utf.h"

namespace plat::web {

namespace {

// Waited against the steady clock, so a change of the system time neither shortens nor stretches
// it.
constexpr auto kScriptLimit = std::chrono::seconds(2);

// A JavaScript string literal of a text.
std::string Literal(std::u16string_view text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // Six characters and the terminating zero need 7 bytes; a char16_t never prints more than
      // four hex digits.
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(c));
      out += esc;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// Pages live in this engine's one view. WebKit's signals reach the static handlers, which turn
// them into events and raise them; documents handed out by document() work on the same view
// through RunScript and hold their own reference to it.
class WebKitEngine;

// Runs a script in the page and waits for its value: a text, or nothing for null,
// undefined, an exception or a time-out.
std::optional<std::u16string> RunScript(WebKitWebView* view, const std::string& script) {
  // Lives on this stack frame and is handed to the callback by address, so the function may not
  // return before the callback has set done.
  struct Wait {
    bool done = false;
    std::optional<std::u16string> value;
  } wait;
  // The call only starts the script. Its callback runs from an iteration of the default main
  // context, which is why the loops below have to turn that context themselves; other sources in
  // it, such as the view's signals, can fire meanwhile.
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* w = static_cast<Wait*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // Scripts return null on purpose to say "no answer", so null must stay apart from an empty
        // string, which is a value. An exception gives no value at all, only an error.
        if (value && !jsc_value_is_null(value) && !jsc_value_is_undefined(value)) {
          char* text = jsc_value_to_string(value);
          w->value = utf8ToUtf16(text ? text : "");
          g_free(text);
        }
        // The finish call passes ownership of both the value and the error to this callback.
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        // Set last, since it is what lets RunScript leave and the frame disappear.
        w->done = true;
      },
      &wait);
  const auto end = std::chrono::steady_clock::now() + kScriptLimit;
  while (!wait.done && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
  // A script that did not end in time must not write into this frame later.
  while (!wait.done) g_main_context_iteration(nullptr, TRUE);
  return wait.value;
}

// The element list of a name: elements with that name, then the one with that id.
std::string Elements(const std::string& doc, std::u16string_view name) {
  // Yields statements, not an expression: they declare d, l and i, and the caller appends its own
  // return. Callers wrap the whole in a function so that these variables do not land among the
  // page's globals. The indexOf test keeps an element whose name and id are equal from counting
  // twice, which would break the "exactly one" checks.
  const std::string n = Literal(name);
  return "var d=" + doc + ";var l=Array.from(d.getElementsByName(" + n + "));var i=d.getElementById(" + n +
         ");if(i&&l.indexOf(i)<0)l.push(i);";
}

// root_ is a script expression, such as "document" or "document.defaultView.frames[0].document",
// not a held object. It is evaluated anew on each call, so after a navigation the same
// WebKitDocument reads whatever page the view then shows.
class WebKitDocument final : public Document {
 public:
  WebKitDocument(WebKitWebView* view, std::string root, PageRef ref)
      : view_(view), root_(std::move(root)), ref_(ref) {
    // The extra reference keeps the view object alive for a document that outlasts the engine's
    // destroy().
    g_object_ref(view_);
  }
  ~WebKitDocument() override { g_object_unref(view_); }

  PageRef page() const override { return ref_; }
  std::u16string title() override { return RunScript(view_, root_ + ".title").value_or(u""); }
  int32_t frameCount() override {
    // String() turns the number into text, the form in which RunScript hands values back. Without
    // a value the result is -1, which makes frame() refuse every index.
    std::optional<std::u16string> n = RunScript(view_, "String(" + root_ + ".defaultView.frames.length)");
    return n ? int32_t(std::stol(utf16ToUtf8(*n))) : -1;
  }
  std::unique_ptr<Document> frame(int32_t index) override {
    const int32_t count = frameCount();
    if (index < 0 || index >= count) return nullptr;
    // Nesting extends the expression: frame 1 of frame 0 becomes
    // "document.defaultView.frames[0].document.defaultView.frames[1].document".
    const std::string frameDoc = root_ + ".defaultView.frames[" + std::to_string(index) + "].document";
    // A frame of another origin has no readable document.
    if (!RunScript(view_, "(function(){try{return " + frameDoc + "?'1':null}catch(e){return null}})()"))
      return nullptr;
    // A PageRef names the main page as 0 and its direct frames from 1, so frame index 2 of the
    // main page gets id 3. Deeper frames keep the id of the direct frame they lie in.
    return std::make_unique<WebKitDocument>(view_, frameDoc, PageRef{ref_.id == 0 ? index + 1 : ref_.id});
  }
  int32_t elementCount(std::u16string_view name) override {
    // A script that gives no value counts as no elements, unlike frameCount(), which reports -1.
    std::optional<std::u16string> n =
        RunScript(view_, "(function(){" + Elements(root_, name) + "return String(l.length)})()");
    return n ? int32_t(std::stol(utf16ToUtf8(*n))) : 0;
  }
  std::optional<std::u16string> innerHtml(std::u16string_view name) override {
    // Needs exactly one match; with none or several the script returns null and the caller gets
    // nothing. An empty element gives an empty text instead.
    return RunScript(view_,
                     "(function(){" + Elements(root_, name) + "return l.length==1?l[0].innerHTML:null})()");
  }
  bool setInnerText(std::u16string_view name, std::u16string_view text) override {
    // The '1' is only a sign of success: it makes RunScript return a value, while null for a
    // missing or ambiguous element makes has_value() false.
    return RunScript(view_, "(function(){" + Elements(root_, name) +
                                "if(l.length!=1)return null;l[0].innerText=" + Literal(text) +
                                ";return '1'})()")
        .has_value();
  }
  std::optional<std::u16string> attribute(std::u16string_view name, std::u16string_view attr) override {
    // Nothing means there was not exactly one element; an element without the attribute gives an
    // empty text, the same as an attribute set to "".
    return RunScript(view_, "(function(){" + Elements(root_, name) +
                                "if(l.length!=1)return null;var v=l[0].getAttribute(" + Literal(attr) +
                                ");return v===null?'':String(v)})()");
  }
  bool setAttribute(std::u16string_view name, std::u16string_view attr, std::u16string_view value) override {
    return RunScript(view_, "(function(){" + Elements(root_, name) +
                                "if(l.length!=1)return null;l[0].setAttribute(" + Literal(attr) + "," +
                                Literal(value) + ");return '1'})()")
        .has_value();
  }
  void attachUiHandler() override {
    // The mark sits on the view, not on this object, so it holds after the document is gone and
    // for later pages in the same view. OnContextMenu looks it up under the same key.
    g_object_set_data(G_OBJECT(view_), "cvn-no-context-menu", GINT_TO_POINTER(1));
  }

 private:
  WebKitWebView* view_;
  std::string root_;
  PageRef ref_;
};

class WebKitEngine final : public Engine {
 public:
  ~WebKitEngine() override { destroy(); }

  // The window and view must exist before setRect() at the end, which does nothing without window_
  // and needs container_ to find the screen position. The window stays hidden until show().
  bool create(WinId container, Rect rect) override {
    container_ = container;
    window_ = gtk_window_new(GTK_WINDOW_POPUP);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // Takes a reference of the engine's own besides the container's, so that view_ remains valid
    // in destroy() after the window has gone.
    g_object_ref_sink(view_);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);
    setRect(rect, rect);
    return true;
  }
  // Handlers are disconnected first because they carry this as their data and the view can outlive
  // the engine through a document's reference. Clearing window_ makes a second call harmless, as
  // when the destructor follows an explicit destroy().
  void destroy() override {
    if (!window_) return;
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(window_);
    g_object_unref(view_);
    window_ = nullptr;
    view_ = nullptr;
  }
  void show(bool on) override {
    if (!window_) return;
    if (on)
      gtk_widget_show_all(window_);
    else
      gtk_widget_hide(window_);
  }
  void setRect(Rect position, Rect) override {
    if (!window_) return;
    // The rectangle is relative to the container's client area, but the window is a top-level one,
    // so its corner is converted to screen coordinates.
    const Point at = windows().clientToScreen(container_, Point{position.left, position.top});
    gtk_window_move(GTK_WINDOW(window_), at.x, at.y);
    // GTK accepts only sizes above zero, so an empty rectangle becomes 1 by 1.
    gtk_window_resize(GTK_WINDOW(window_), std::max(1, position.width()), std::max(1, position.height()));
  }
  void navigate(std::u16string_view address) override {
    if (view_) webkit_web_view_load_uri(view_, utf16ToUtf8(address).c_str());
  }
  void goBack() override {
    if (view_) webkit_web_view_go_back(view_);
  }
  void goForward() override {
    if (view_) webkit_web_view_go_forward(view_);
  }
  void stop() override {
    if (view_) webkit_web_view_stop_loading(view_);
  }
  void refresh() override {
    if (view_) webkit_web_view_reload(view_);
  }
  bool busy() override { return view_ && webkit_web_view_is_loading(view_); }
  // Kept, not enforced: the engine has no silent or offline mode of this kind.
  bool silent() override { return silent_; }
  void setSilent(bool on) override { silent_ = on; }
  bool offline() override { return offline_; }
  void setOffline(bool on) override { offline_ = on; }
  std::unique_ptr<Document> document(PageRef page) override {
    if (!view_ || page.id < 0) return nullptr;
    if (page.id == 0) return std::make_unique<WebKitDocument>(view_, "document", page);
    // Ids from 1 are direct frames of the main page: id 3 asks for frame index 2, and frame()
    // checks range and access. The temporary may go at once, since the result takes its own
    // reference to the view.
    return WebKitDocument(view_, "document", PageRef{0}).frame(page.id - 1);
  }
  // GTK gives the view its keys itself.
  WinId documentWindow() override { return 0; }
  bool translateAccelerator(const Msg&) override { return false; }

 private:
  std::u16string Uri() const {
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    return utf8ToUtf16(uri ? uri : "");
  }

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    // FALSE leaves other decisions, such as those about new windows and responses, to WebKit's
    // default.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* self = static_cast<WebKitEngine*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    bool cancel = false;
    self->raise(Event{kEventBeforeNavigate,
                      {PageRef{0}, utf8ToUtf16(uri ? uri : ""), int32_t(0), std::u16string(),
                       std::monostate{}, std::u16string(), false}},
                &cancel);
    // The event handler may set cancel while raise() runs. Ignoring the decision drops the
    // navigation, and TRUE tells WebKit that the decision has been dealt with.
    if (!cancel) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebKitEngine*>(data);
    bool unused = false;
    if (event == WEBKIT_LOAD_COMMITTED) {
      self->raise(Event{kEventNavigateComplete, {PageRef{0}, self->Uri()}}, &unused);
    } else if (event == WEBKIT_LOAD_FINISHED) {
      // An error status of the page counts as a failed navigation, as the browser
      // the programs were written for reports it.
      WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
      WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
      // Without a response the status is 0 and the load counts as complete. A 404 page raises the
      // error event with 404 and returns before the document-complete event.
      const guint status = response ? webkit_uri_response_get_status_code(response) : 0;
      if (status >= 400) {
        self->raise(
            Event{kEventNavigateError, {PageRef{0}, self->Uri(), std::u16string(), int32_t(status), false}},
            &unused);
        return;
      }
      self->raise(Event{kEventDocumentComplete, {PageRef{0}, self->Uri()}}, &unused);
    }
  }

  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    // A load that was cancelled, for instance by stop(), is no failure and raises nothing.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
    auto* self = static_cast<WebKitEngine*>(data);
    bool cancel = false;
    self->raise(Event{kEventNavigateError,
                      {PageRef{0}, utf8ToUtf16(uri ? uri : ""), std::u16string(),
                       int32_t(error ? error->code : 0), false}},
                &cancel);
    return FALSE;
  }

  static gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                gpointer) {
    // TRUE suppresses WebKit's menu, FALSE lets it open.
    return g_object_get_data(G_OBJECT(view), "cvn-no-context-menu") ? TRUE : FALSE;
  }

  WinId container_ = 0;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool silent_ = false, offline_ = false;
};

}  // namespace

std::unique_ptr<Engine> makeWebKitEngine() {
  // The engine creates GTK widgets, so the GTK backend has to be running before this is asked for.
  if (runningBackendName() != "gtk") return nullptr;
  return std::make_unique<WebKitEngine>();
}

}  // namespace plat::web

#endif  // CVN_WITH_WEBKIT
