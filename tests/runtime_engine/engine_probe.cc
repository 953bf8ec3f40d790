// A small program on the CEF runtime for the engine's end-to-end tests.
// It opens one browser as its switches say and prints what the runtime
// reports, one line per event, on stdout:
//
//   CONTEXT_INITIALIZED
//   WINDOW_CREATED | WINDOW_DESTROYED
//   AFTER_CREATED id=<n> window=<x id> ui=<0|1>
//   RESOURCE <url> io=<0|1>
//   BEFORE_BROWSE <url> ui=<0|1>
//   LOAD_END main=<0|1> status=<n> url=<url>
//   LOAD_ERROR main=<0|1> code=<n> text=<text> url=<url>
//   TITLE <title>
//   COOKIE <name>=<value> httponly=<0|1> count=<i> total=<n> ui=<0|1>
//   COOKIES_DONE
//   DO_CLOSE | BEFORE_CLOSE
//   RELAUNCH ui=<0|1> marker=<value of --marker of the second start>
//   INITIALIZE_FAILED (exit code 2)
//   QUERY <request> main=<0|1> ui=<0|1>, QUERY_PENDING <request>,
//   QUERY_CANCELED <request>, MSG probe-ack ..., KEY ...,
//   RENDERER_GONE status=<n> ui=<0|1>
//   LOOP_END
//
// Switches: --cache=<dir> (required), --url=<url>, --windowless,
// --fullscreen, --no-minimize, --frameless, --zoom=<level> (set after the
// first main-frame load; the page title then reports devicePixelRatio),
// --visit-cookies=<url> (after the first main-frame load),
// --close-after-load (CefWindow::Close after the first main-frame load),
// --send-event (a "probe-event" process message to the renderer after the
// first main-frame load), --keys (a key filter that swallows F5 and Alt+F4),
// --alloy (Alloy-style window), --clear-menu (a context menu handler that
// empties the menu), --quiet (no QUERY and RESOURCE lines),
// --reload-on-crash (reload the page when its renderer went away),
// --devtools (ShowDevTools after the first main-frame load),
// --windows=<n> (n views windows, each with a browser of its own),
// --exec-frames (ExecuteJavaScript in every sub-frame after the first
// main-frame load).
//
// Pages under https://probe.test/ and https://frame.test/ are served by
// the probe's own resource handler.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_context_menu_handler.h"
#include "include/cef_cookie.h"
#include "include/cef_keyboard_handler.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_resource_handler.h"
#include "include/cef_v8.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_window.h"
#include "include/wrapper/cef_message_router.h"

namespace {

// Switches of the browser process, keyed by name without "--". main fills it only after
// CefExecuteProcess, so subprocesses such as the renderer see it empty, and the renderer code
// below never reads it.
std::map<std::string, std::string> g_switches;

// True for a switch given with or without a value; for example, --quiet maps "quiet" to "".
bool Has(const std::string& name) {
  return g_switches.count(name) > 0;
}

// The value of a switch, or an empty string when the switch is absent, so an absent switch and a
// valueless one read alike.
std::string Get(const std::string& name) {
  auto it = g_switches.find(name);
  return it == g_switches.end() ? std::string() : it->second;
}

// Each event is one line, flushed at once, so a test reading the pipe sees it without waiting for
// a buffer to fill or the program to end.
void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int Flag(bool value) {
  return value ? 1 : 0;
}

// Loaded in an iframe and named by its query string (?same or ?cross). It asks the router for
// "echo:<name>" and posts the result to the parent, which collects it in its title.
constexpr char kRouterFrame[] = R"(<!DOCTYPE html><script>
const n = location.search.slice(1);
cefQuery({request: 'echo:' + n,
    onSuccess: (r) => parent.postMessage({frame: n, result: 'ok ' + r}, '*'),
    onFailure: (c) => parent.postMessage({frame: n, result: 'fail ' + c}, '*')});
</script>)";

// An in-memory response: MIME type, body, and an optional Set-Cookie header, null for none.
struct Page {
  const char* mime;
  const char* body;
  const char* set_cookie;
};

// Pages keyed by URL without query or fragment, matching the lookup in GetResourceHandler, and
// built once on first use. index.html sets an HttpOnly cookie by header and a visible one from
// script, so --visit-cookies can show both kinds.
const std::map<std::string, Page>& Pages() {
  static const std::map<std::string, Page> pages = {
      {"https://probe.test/index.html",
       {"text/html", R"(<!DOCTYPE html>
<html><head><title>loading</title><script src="/app.js"></script></head>
<body style="margin:0;background:#0a0">
<script>
let frameOk = false;
window.addEventListener('message', e => {
  if (e.data === 'frame-ok') { frameOk = true; report(); }
});
document.cookie = 'visible=1; path=/';
function report() {
  document.title = 'origin=' + location.origin +
      ' secure=' + isSecureContext +
      ' script=' + (window.appScript === 'ok' ? 'ok' : 'missing') +
      ' frame=' + (frameOk ? 'ok' : 'missing') +
      ' inner=' + innerWidth + 'x' + innerHeight;
}
report();
</script>
<iframe src="https://frame.test/frame.html" width="50" height="50"></iframe>
</body></html>)",
        "session=abc; Path=/; Secure; HttpOnly"}},
      {"https://probe.test/app.js",
       {"text/javascript", "window.appScript = 'ok';", nullptr}},
      {"https://frame.test/frame.html",
       {"text/html", "<script>parent.postMessage('frame-ok', '*');</script>",
        nullptr}},
      {"https://probe.test/plain.html",
       {"text/html", "<title>plain</title><body>plain</body>", nullptr}},
      {"https://probe.test/router.html",
       {"text/html", R"(<!DOCTYPE html>
<title>router</title><script>
const results = {};
const report = () => { document.title = 'router ' + JSON.stringify(results); };
const ask = (name, request) => cefQuery({request,
    onSuccess: (r) => { results[name] = 'ok ' + r; report(); },
    onFailure: (c, m) => { results[name] = 'fail ' + c + ' ' + m; report(); }});
ask('main', 'echo:main');
ask('failure', 'fail:1101:Unable to parse');
ask('unclaimed', 'nobody');
const held = ask('canceled', 'hold:cancel');
cefQueryCancel(held);
window.addEventListener('message', (e) => {
  if (e.data && e.data.frame) { results[e.data.frame] = e.data.result; report(); }
});
registerProbeHandler((a, b, c) => {
  results.event = [a, b, c, typeof c]; report(); });
report();
</script>
<iframe src="https://probe.test/router_frame.html?same"></iframe>
<iframe src="https://frame.test/router_frame.html?cross"></iframe>)",
        nullptr}},
      {"https://probe.test/router_frame.html",
       {"text/html", kRouterFrame, nullptr}},
      {"https://frame.test/router_frame.html",
       {"text/html", kRouterFrame, nullptr}},
      {"https://probe.test/router_nav.html",
       {"text/html", R"(<!DOCTYPE html>
<title>nav</title><script>
cefQuery({request: 'hold:nav', onSuccess: () => {}, onFailure: () => {}});
setTimeout(() => { location.href = '/plain.html'; }, 500);
</script>)",
        nullptr}},
      {"https://probe.test/released.html",
       {"text/html", R"(<!DOCTYPE html>
<title>released</title><script>
let answered = 0, finalized = 0;
const registry = new FinalizationRegistry(() => { finalized++; });
for (let i = 0; i < 50; i++) {
  const onSuccess = () => { answered++; };
  registry.register(onSuccess, i);
  cefQuery({request: 'echo:' + i, onSuccess, onFailure: () => {}});
}
const check = () => {
  gc();
  document.title = 'released answered=' + answered + ' finalized=' + finalized;
  setTimeout(check, 200);
};
setTimeout(check, 200);
</script>)",
        nullptr}},
      {"https://probe.test/returns.html",
       {"text/html", R"(<!DOCTYPE html>
<title>returns</title><script>
const load = Number(sessionStorage.getItem('load') || 0) + 1;
sessionStorage.setItem('load', load);
document.title = 'returns load=' + load +
    ' register=' + typeof registerProbeHandler(() => {}) +
    ' query=' + typeof cefQuery({request: 'echo:returns'});
if (load === 1) setTimeout(() => location.reload(), 500);
</script>)",
        nullptr}},
      {"https://probe.test/hold.html",
       {"text/html", R"(<!DOCTYPE html>
<title>hold</title><script>
cefQuery({request: 'hold:' + performance.timeOrigin, onSuccess: () => {},
          onFailure: () => {}});
</script>)",
        nullptr}},
      {"https://probe.test/keys.html",
       {"text/html", R"(<!DOCTYPE html>
<title>keys</title><body style="margin:0;height:100vh;background:#08f"><script>
const loads = Number(sessionStorage.getItem('loads') || 0) + 1;
sessionStorage.setItem('loads', loads);
const seen = [];
const report = () => {
  document.title = 'keys loads=' + loads + ' seen=' + seen.join(','); };
window.addEventListener('keydown', (e) => {
  seen.push((e.ctrlKey ? 'ctrl+' : '') + (e.altKey ? 'alt+' : '') + e.key);
  report();
});
report();
</script></body>)",
        nullptr}},
  };
  return pages;
}

// Serves one Page's body. A new handler is made per request, so each keeps its own read offset.
class MemoryHandler : public CefResourceHandler {
 public:
  explicit MemoryHandler(const Page& page) : page_(page) {}

  // Answers at once from memory: handle_request set to true says the request is handled now, with
  // no callback to wait for.
  bool Open(CefRefPtr<CefRequest> request,
            bool& handle_request,
            CefRefPtr<CefCallback> callback) override {
    handle_request = true;
    return true;
  }

  void GetResponseHeaders(CefRefPtr<CefResponse> response,
                          int64_t& response_length,
                          CefString& redirectUrl) override {
    // Every served page answers 200, which is the status its load end then reports.
    response->SetStatus(200);
    response->SetStatusText("OK");
    response->SetMimeType(page_.mime);
    if (page_.set_cookie) {
      CefResponse::HeaderMap headers;
      headers.insert({"Set-Cookie", page_.set_cookie});
      response->SetHeaderMap(headers);
    }
    // The body's length in bytes, which must match what Read hands out.
    response_length = static_cast<int64_t>(std::strlen(page_.body));
  }

  // Copies the next piece of the body, at most bytes_to_read bytes. Returning false with 0 bytes
  // read tells CEF the body is done. For example, a 40-byte body read 32 at a time gives 32, then
  // 8, then the end.
  bool Read(void* data_out,
            int bytes_to_read,
            int& bytes_read,
            CefRefPtr<CefResourceReadCallback> callback) override {
    size_t length = std::strlen(page_.body);
    if (offset_ >= length) {
      bytes_read = 0;
      return false;
    }
    size_t n = std::min(length - offset_, static_cast<size_t>(bytes_to_read));
    std::memcpy(data_out, page_.body + offset_, n);
    offset_ += n;
    bytes_read = static_cast<int>(n);
    return true;
  }

  // There is nothing to stop, since reading from memory never waits.
  void Cancel() override {}

 private:
  Page page_;
  size_t offset_ = 0;
  IMPLEMENT_REFCOUNTING(MemoryHandler);
};

class CookiePrinter : public CefCookieVisitor {
 public:
  // Printed when CEF releases the visitor, which marks the end of the visit even when no cookie
  // was found.
  ~CookiePrinter() override { Print("COOKIES_DONE"); }
  // Prints each cookie with its place in the list. Returning true keeps the visit going, and
  // deleteCookie is left as it is.
  bool Visit(const CefCookie& cookie,
             int count,
             int total,
             bool& deleteCookie) override {
    Print("COOKIE " + CefString(&cookie.name).ToString() + "=" +
          CefString(&cookie.value).ToString() + " httponly=" +
          std::to_string(cookie.httponly) + " count=" + std::to_string(count) +
          " total=" + std::to_string(total) +
          " ui=" + std::to_string(Flag(CefCurrentlyOn(TID_UI))));
    return true;
  }
  IMPLEMENT_REFCOUNTING(CookiePrinter);
};

// Answers the pages' queries: "echo:X" succeeds with X's text, "fail:N:M"
// fails with code N and message M, "hold:..." stays pending until it is
// cancelled; anything else is not claimed.
class QueryHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  // Returning true claims the query. A claimed query is answered with Success or Failure, or held
  // here until it is cancelled.
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    const std::string text = request.ToString();
    if (!Has("quiet")) {
      Print("QUERY " + text + " main=" + std::to_string(Flag(frame->IsMain())) +
            " ui=" + std::to_string(Flag(CefCurrentlyOn(TID_UI))));
    }
    if (text.starts_with("echo:")) {
      callback->Success(text);
      return true;
    }
    if (text.starts_with("fail:")) {
      // Code and message come from "fail:N:M". For "fail:1101:Unable to parse", colon is 9, the
      // code is substr(5, 4) = "1101" and the message is "Unable to parse".
      auto colon = text.find(':', 5);
      callback->Failure(std::stoi(text.substr(5, colon - 5)),
                        text.substr(colon + 1));
      return true;
    }
    if (text.starts_with("hold:")) {
      // Held queries are kept by id, so the cancel report can name the request.
      held_[query_id] = text;
      Print("QUERY_PENDING " + text);
      return true;
    }
    // Returning false leaves the query unclaimed for the router to deal with.
    return false;
  }

  // Prints the held request's text and forgets the query.
  void OnQueryCanceled(CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame,
                       int64_t query_id) override {
    Print("QUERY_CANCELED " + held_[query_id]);
    held_.erase(query_id);
  }

 private:
  // The request text of each held query, keyed by query id.
  std::map<int64_t, std::string> held_;
};

class WindowDelegate;

class Client : public CefClient,
               public CefLifeSpanHandler,
               public CefLoadHandler,
               public CefDisplayHandler,
               public CefRequestHandler,
               public CefResourceRequestHandler,
               public CefRenderHandler,
               public CefKeyboardHandler,
               public CefContextMenuHandler {
 public:
  // The browser side of the message router, with the default config, whose page functions are
  // cefQuery and cefQueryCancel as the pages use them. The handler is a member, so it lives as
  // long as this client.
  Client() {
    router_ = CefMessageRouterBrowserSide::Create(CefMessageRouterConfig());
    router_->AddHandler(&query_handler_, false);
  }

  // Keyboard and context-menu handlers exist only with --keys and --clear-menu; without them CEF's
  // default behaviour stays.
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override {
    return Has("keys") ? this : nullptr;
  }
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override {
    return Has("clear-menu") ? this : nullptr;
  }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override {
    // The renderer's answer to a probe-event. Its four arguments are printed so a test can check
    // that each type crossed the process boundary; other messages go to the router.
    if (message->GetName() == "probe-ack") {
      auto args = message->GetArgumentList();
      Print("MSG probe-ack " + args->GetString(0).ToString() + " " +
            std::to_string(args->GetInt(1)) + " " +
            std::to_string(Flag(args->GetBool(2))) + " " +
            std::to_string(args->GetDouble(3)) +
            " main=" + std::to_string(Flag(frame->IsMain())) +
            " ui=" + std::to_string(Flag(CefCurrentlyOn(TID_UI))));
      return true;
    }
    return router_->OnProcessMessageReceived(browser, frame, source_process,
                                             message);
  }

  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser,
                     const CefKeyEvent& event,
                     CefEventHandle os_event,
                     bool* is_keyboard_shortcut) override {
    // Alt matters only for F4; F5 is swallowed whatever the modifiers.
    const bool alt = (event.modifiers & EVENTFLAG_ALT_DOWN) != 0;
    // F5 (0x74) and Alt+F4 (0x73) are swallowed; everything else goes on.
    const bool swallow = event.windows_key_code == 0x74 ||
                         (event.windows_key_code == 0x73 && alt);
    Print("KEY type=" + std::to_string(static_cast<int>(event.type)) +
          " code=" + std::to_string(event.windows_key_code) +
          " alt=" + std::to_string(Flag(alt)) +
          " swallow=" + std::to_string(Flag(swallow)) +
          " ui=" + std::to_string(Flag(CefCurrentlyOn(TID_UI))));
    // Returning true keeps the key from the page. The KEY line is printed for every event, whether
    // swallowed or not.
    return swallow;
  }

  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override {
    // An empty model means no context menu is shown.
    model->Clear();
  }

  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  // Only a windowless browser gets a render handler.
  CefRefPtr<CefRenderHandler> GetRenderHandler() override {
    return Has("windowless") ? this : nullptr;
  }

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    // The client keeps a reference to its browser until OnBeforeClose clears it.
    browser_ = browser;
    char window[32];
    std::snprintf(
        window, sizeof(window), "0x%lx",
        static_cast<unsigned long>(browser->GetHost()->GetWindowHandle()));
    Print("AFTER_CREATED id=" + std::to_string(browser->GetIdentifier()) +
          " window=" + window +
          " ui=" + std::to_string(Flag(CefCurrentlyOn(TID_UI))));
  }

  bool DoClose(CefRefPtr<CefBrowser> browser) override {
    Print("DO_CLOSE");
    // Returning false lets the close go on as usual.
    return false;
  }

  // The router drops the browser's pending queries before the loop quits. Every client quits the
  // loop here, so with --windows=n the first browser to close ends the loop.
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    router_->OnBeforeClose(browser);
    Print("BEFORE_CLOSE");
    browser_ = nullptr;
    CefQuitMessageLoop();
  }

  void OnLoadEnd(CefRefPtr<CefBrowser> browser,
                 CefRefPtr<CefFrame> frame,
                 int httpStatusCode) override {
    Print("LOAD_END main=" + std::to_string(Flag(frame->IsMain())) +
          " status=" + std::to_string(httpStatusCode) +
          " url=" + frame->GetURL().ToString());
    // Sub-frame loads and later main-frame loads are only printed; the actions below run once per
    // client.
    if (!frame->IsMain() || first_load_done_) {
      return;
    }
    first_load_done_ = true;
    if (Has("send-event")) {
      // The arguments url, "started" and 42 reach the renderer's registered functions as a string,
      // a string and an int.
      auto message = CefProcessMessage::Create("probe-event");
      auto args = message->GetArgumentList();
      args->SetString(0, frame->GetURL());
      args->SetString(1, "started");
      args->SetInt(2, 42);
      frame->SendProcessMessage(PID_RENDERER, message);
    }
    if (Has("zoom")) {
      // The zoom level comes from --zoom. 700 ms later the Reporter puts devicePixelRatio and
      // innerWidth into the title.
      browser->GetHost()->SetZoomLevel(std::stod(Get("zoom")));
      CefRefPtr<CefFrame> main = frame;
      CefPostDelayedTask(TID_UI, new Reporter(main), 700);
    }
    if (Has("exec-frames")) {
      // Script in each sub-frame posts "exec-<host>" with the type of cefQuery to the parent,
      // showing whether the router's function exists in that frame.
      std::vector<CefString> ids;
      browser->GetFrameIdentifiers(ids);
      for (const auto& id : ids) {
        auto f = browser->GetFrameByIdentifier(id);
        if (f && !f->IsMain()) {
          f->ExecuteJavaScript(
              "parent.postMessage({frame: 'exec-' + location.host, "
              "result: String(typeof cefQuery)}, '*')",
              "", 0);
        }
      }
    }
    if (Has("devtools")) {
      browser->GetHost()->ShowDevTools(CefWindowInfo(), nullptr,
                                       CefBrowserSettings(), CefPoint());
    }
    if (Has("visit-cookies")) {
      // Cookies of the given URL, HttpOnly ones included (the true argument); the visitor prints
      // them and then COOKIES_DONE.
      CefCookieManager::GetGlobalManager(nullptr)->VisitUrlCookies(
          Get("visit-cookies"), true, new CookiePrinter());
    }
    if (Has("close-after-load")) {
      // A views browser is closed through its window, which passes through CanClose. A windowless
      // browser has no view and is closed through its host without forcing, which lets the page's
      // unload handlers run.
      if (auto view = CefBrowserView::GetForBrowser(browser)) {
        if (auto window = view->GetWindow()) {
          window->Close();
        }
      } else {
        browser->GetHost()->CloseBrowser(false);
      }
    }
  }

  void OnLoadError(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   ErrorCode errorCode,
                   const CefString& errorText,
                   const CefString& failedUrl) override {
    Print("LOAD_ERROR main=" + std::to_string(Flag(frame->IsMain())) +
          " code=" + std::to_string(static_cast<int>(errorCode)) +
          " text=" + errorText.ToString() + " url=" + failedUrl.ToString());
  }

  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override {
    Print("TITLE " + title.ToString());
  }

  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request,
                      bool user_gesture,
                      bool is_redirect) override {
    Print("BEFORE_BROWSE " + request->GetURL().ToString() +
          " ui=" + std::to_string(Flag(CefCurrentlyOn(TID_UI))));
    // Lets the router cancel the pending queries of the frame that navigates away.
    router_->OnBeforeBrowse(browser, frame);
    // Returning false lets every navigation go on.
    return false;
  }

  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 TerminationStatus status,
                                 int error_code,
                                 const CefString& error_string) override {
    Print("RENDERER_GONE status=" + std::to_string(static_cast<int>(status)) +
          " ui=" + std::to_string(Flag(CefCurrentlyOn(TID_UI))));
    // The router cancels the queries of the ended renderer before the optional reload.
    router_->OnRenderProcessTerminated(browser);
    if (Has("reload-on-crash")) {
      browser->Reload();
    }
  }

  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      bool is_navigation,
      bool is_download,
      const CefString& request_initiator,
      bool& disable_default_handling) override {
    // This client supplies the resource handling for every request.
    return this;
  }

  CefRefPtr<CefResourceHandler> GetResourceHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request) override {
    std::string url = request->GetURL().ToString();
    if (!Has("quiet")) {
      Print("RESOURCE " + url +
            " io=" + std::to_string(Flag(CefCurrentlyOn(TID_IO))));
    }
    auto it = Pages().find(url.substr(0, url.find_first_of("?#")));
    if (it == Pages().end()) {
      // Not a probe page: returning null lets CEF load it the normal way.
      return nullptr;
    }
    return new MemoryHandler(it->second);
  }

  void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override {
    // The windowless view is always 640 by 480.
    rect = CefRect(0, 0, 640, 480);
  }
  // Painted frames are dropped; the tests read events, not pixels.
  void OnPaint(CefRefPtr<CefBrowser> browser,
               PaintElementType type,
               const RectList& dirtyRects,
               const void* buffer,
               int width,
               int height) override {}

 private:
  // A UI-thread task that writes devicePixelRatio and innerWidth into the page title, which comes
  // back as a TITLE line.
  class Reporter : public CefTask {
   public:
    explicit Reporter(CefRefPtr<CefFrame> frame) : frame_(frame) {}
    void Execute() override {
      frame_->ExecuteJavaScript(
          "document.title = 'dpr=' + devicePixelRatio + ' inner=' + "
          "innerWidth",
          "", 0);
    }

   private:
    CefRefPtr<CefFrame> frame_;
    IMPLEMENT_REFCOUNTING(Reporter);
  };

  CefRefPtr<CefBrowser> browser_;
  // Kept per client, so with several windows each browser runs its own first-load actions.
  bool first_load_done_ = false;
  CefRefPtr<CefMessageRouterBrowserSide> router_;
  QueryHandler query_handler_;
  IMPLEMENT_REFCOUNTING(Client);
};

class WindowDelegate : public CefWindowDelegate {
 public:
  explicit WindowDelegate(CefRefPtr<CefBrowserView> view) : view_(view) {}

  // The browser view goes into the window before the window is shown. Full screen is set before
  // Show, and focus goes to the view afterwards.
  void OnWindowCreated(CefRefPtr<CefWindow> window) override {
    Print("WINDOW_CREATED");
    window->AddChildView(view_);
    if (Has("fullscreen")) {
      window->SetFullscreen(true);
    }
    window->Show();
    view_->RequestFocus();
  }
  void OnWindowDestroyed(CefRefPtr<CefWindow> window) override {
    Print("WINDOW_DESTROYED");
    // Drops the view reference once the window is gone.
    view_ = nullptr;
  }
  bool IsFrameless(CefRefPtr<CefWindow> window) override {
    return Has("frameless");
  }
  bool CanMinimize(CefRefPtr<CefWindow> window) override {
    return !Has("no-minimize");
  }
  // Prints CAN_CLOSE and always allows the close.
  bool CanClose(CefRefPtr<CefWindow> window) override {
    Print("CAN_CLOSE");
    return true;
  }
  cef_runtime_style_t GetWindowRuntimeStyle() override {
    return Has("alloy") ? CEF_RUNTIME_STYLE_ALLOY : CEF_RUNTIME_STYLE_DEFAULT;
  }

 private:
  CefRefPtr<CefBrowserView> view_;
  IMPLEMENT_REFCOUNTING(WindowDelegate);
};

// Renderer side: registerProbeHandler(fn) keeps fn; a "probe-event"
// process message calls every kept function with its (string, string, int)
// arguments and is acknowledged with "probe-ack".
class ProbeV8Handler : public CefV8Handler {
 public:
  // Accepts only registerProbeHandler with exactly one function argument; anything else returns
  // false. The function is kept with the context it was called in, so it can run there later.
  bool Execute(const CefString& name,
               CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    if (name != "registerProbeHandler" || arguments.size() != 1 ||
        !arguments[0]->IsFunction()) {
      return false;
    }
    registered.push_back({arguments[0], CefV8Context::GetCurrentContext()});
    return true;
  }
  // Functions in registration order. Entries are never removed, so functions of released contexts
  // stay in the list and are skipped once invalid.
  std::vector<std::pair<CefRefPtr<CefV8Value>, CefRefPtr<CefV8Context>>>
      registered;
  IMPLEMENT_REFCOUNTING(ProbeV8Handler);
};

class App : public CefApp,
            public CefBrowserProcessHandler,
            public CefRenderProcessHandler {
 public:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override {
    return this;
  }

  void OnWebKitInitialized() override {
    // The renderer side of the router and one V8 handler, shared by every frame of this renderer
    // process.
    router_ = CefMessageRouterRendererSide::Create(CefMessageRouterConfig());
    v8_handler_ = new ProbeV8Handler();
  }

  void OnContextCreated(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override {
    // Each new script context, whether main frame or sub-frame, gets registerProbeHandler; the
    // router then adds its own query functions to the same context.
    context->GetGlobal()->SetValue(
        "registerProbeHandler",
        CefV8Value::CreateFunction("registerProbeHandler", v8_handler_),
        V8_PROPERTY_ATTRIBUTE_NONE);
    router_->OnContextCreated(browser, frame, context);
  }

  void OnContextReleased(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override {
    // Lets the router drop the queries of a released context.
    router_->OnContextReleased(browser, frame, context);
  }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override {
    // Only probe-event is handled here; every other message goes to the router.
    if (message->GetName() != "probe-event") {
      return router_->OnProcessMessageReceived(browser, frame, source_process,
                                               message);
    }
    auto args = message->GetArgumentList();
    for (auto& [function, context] : v8_handler_->registered) {
      // A context that is no longer valid is skipped rather than entered.
      if (!context->IsValid()) {
        continue;
      }
      // A V8 function must run inside its context, so each call is wrapped in Enter and Exit.
      context->Enter();
      function->ExecuteFunction(nullptr,
                                {CefV8Value::CreateString(args->GetString(0)),
                                 CefV8Value::CreateString(args->GetString(1)),
                                 CefV8Value::CreateInt(args->GetInt(2))});
      context->Exit();
    }
    // The fixed ack values, a string, an int, a bool and a double, let the browser side check the
    // round trip of each type.
    auto ack = CefProcessMessage::Create("probe-ack");
    auto ack_args = ack->GetArgumentList();
    ack_args->SetString(0, "ack");
    ack_args->SetInt(1, 5);
    ack_args->SetBool(2, true);
    ack_args->SetDouble(3, 2.5);
    // One ack per probe-event, sent from the frame that received it.
    frame->SendProcessMessage(PID_BROWSER, ack);
    return true;
  }

  void OnContextInitialized() override {
    Print("CONTEXT_INITIALIZED ui=" +
          std::to_string(Flag(CefCurrentlyOn(TID_UI))));
    // Without --url the probe opens its own index page.
    std::string url = Has("url") ? Get("url") : "https://probe.test/index.html";
    CefRefPtr<Client> client = new Client();
    CefBrowserSettings settings;
    if (Has("windowless")) {
      CefWindowInfo info;
      // Windowless with no parent window, so painting goes to the render handler.
      info.SetAsWindowless(0);
      CefBrowserHost::CreateBrowser(info, client, url, settings, nullptr,
                                    nullptr);
      return;
    }
    // --windows=n opens n top-level views windows; the first reuses client and each of the others
    // gets a new Client.
    const int windows = Has("windows") ? std::stoi(Get("windows")) : 1;
    for (int i = 0; i < windows; ++i) {
      auto view = CefBrowserView::CreateBrowserView(
          i == 0 ? client : CefRefPtr<Client>(new Client()), url, settings,
          nullptr, nullptr, nullptr);
      CefWindow::CreateTopLevelWindow(new WindowDelegate(view));
    }
  }

  bool OnAlreadyRunningAppRelaunch(
      CefRefPtr<CefCommandLine> command_line,
      const CefString& current_directory) override {
    Print("RELAUNCH ui=" + std::to_string(Flag(CefCurrentlyOn(TID_UI))) +
          " marker=" + command_line->GetSwitchValue("marker").ToString());
    // Returning true tells CEF the relaunch is handled, so the second start opens nothing of its
    // own.
    return true;
  }

 private:
  CefRefPtr<CefMessageRouterRendererSide> router_;
  CefRefPtr<ProbeV8Handler> v8_handler_;
  IMPLEMENT_REFCOUNTING(App);
};

}  // namespace

int main(int argc, char* argv[]) {
  CefMainArgs args(argc, argv);
  CefRefPtr<App> app = new App();
  // In a subprocess CefExecuteProcess runs that process and returns its exit code. In the browser
  // process it returns a negative value, and startup goes on.
  int code = CefExecuteProcess(args, app, nullptr);
  if (code >= 0) {
    return code;
  }
  // Switches are parsed by hand: "--cache=/tmp/c" maps "cache" to "/tmp/c", "--quiet" maps "quiet"
  // to "", and arguments without "--" are skipped.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!arg.starts_with("--")) {
      continue;
    }
    auto eq = arg.find('=');
    g_switches[arg.substr(
        2, eq == std::string::npos ? std::string::npos : eq - 2)] =
        eq == std::string::npos ? "" : arg.substr(eq + 1);
  }
  CefSettings settings;
  settings.no_sandbox = true;
  CefString(&settings.cache_path) = Get("cache");
  // The log goes into the cache folder, so --cache sets both places.
  CefString(&settings.log_file) = Get("cache") + "/probe.log";
  if (!CefInitialize(args, settings, app, nullptr)) {
    Print("INITIALIZE_FAILED");
    return 2;
  }
  // Runs until an OnBeforeClose quits the loop; LOOP_END then shows the loop ended before
  // shutdown.
  CefRunMessageLoop();
  Print("LOOP_END");
  CefShutdown();
  return 0;
}
