// query_bench: round trips of the page bridge against plain DevTools round
// trips, in one run on one Chromium.
//
//   query_bench --cache=<dir> --page=<query_bench.html> [--queries=N]
//               [--warm-up=W] [--deadline-s=S]
//
// Opens one views window on https://bench.test/query_bench.html (served
// from --page by a CefResourceHandler). The page times N cefQuery round
// trips one after another, then N sent at once, and reports them with one
// last query. The program then times N DevTools Runtime.evaluate commands
// on the same page's session, over the same pipe, one after another and
// then N at once. Both get W unmeasured warm-up round trips first. Prints
//
//   RESULT <what> n=<N> median_ms=<x> p99_ms=<x> mean_ms=<x>
//          sequential_qps=<q> burst_qps=<q> [timer_us=<resolution>]
//
// for "cefQuery" and "Runtime.evaluate", then closes the window. Exit code
// 0 when both were measured, 1 otherwise (the reason on stderr).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_resource_handler.h"
#include "include/cef_stream.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_window.h"
#include "include/wrapper/cef_message_router.h"
#include "include/wrapper/cef_stream_resource_handler.h"
// The DevTools side of the runtime, to time a plain protocol round trip
// beside the bridge's. Benchmarks may reach it; the kiosk never does.
#include "runtime/engine/engine_context.h"

namespace {

// The origin and page path that url() builds and that GetResourceHandler serves.
constexpr char kOrigin[] = "https://bench.test";
constexpr char kPagePath[] = "/query_bench.html";

using Clock = std::chrono::steady_clock;

// Filled by main from argv in the browser process before CefInitialize, then read by App on the UI
// thread.
std::map<std::string, std::string> g_switches;
// Stays 1 unless Close(true) runs. main returns it after the message loop ends.
int g_exit_code = 1;

std::string Switch(const std::string& name, const std::string& fallback) {
  auto it = g_switches.find(name);
  return it == g_switches.end() ? fallback : it->second;
}

// Clamps the value to [low, high], so --queries=0 gives 1. std::stoi reads a leading number, so
// "12x" gives 12. Text with no number, or a number out of int range, falls back with a message.
int IntSwitch(const std::string& name, int fallback, int low, int high) {
  const std::string text = Switch(name, "");
  if (text.empty()) {
    return fallback;
  }
  try {
    return std::clamp(std::stoi(text), low, high);
  } catch (const std::exception&) {
    std::fprintf(stderr, "query_bench: --%s=%s is not a number\n", name.c_str(),
                 text.c_str());
    return fallback;
  }
}

class FunctionTask : public CefTask {
 public:
  explicit FunctionTask(std::function<void()> function)
      : function_(std::move(function)) {}
  void Execute() override { function_(); }

 private:
  std::function<void()> function_;
  IMPLEMENT_REFCOUNTING(FunctionTask);
};

// Wraps the function in a CefTask and queues it on the UI thread after delay_ms.
void PostUi(std::function<void()> function, int64_t delay_ms = 0) {
  CefPostDelayedTask(TID_UI, new FunctionTask(std::move(function)), delay_ms);
}

// Nearest-rank percentile of sorted values.
double Percentile(const std::vector<double>& sorted, double p) {
  // The rank is ceil(p * n), clamped to 1..n and used 1-based. For n = 10000 and p = 0.99 it picks
  // index 9899; for n = 3 and p = 0.5, ceil(1.5) = 2 picks index 1.
  const auto rank = static_cast<size_t>(std::ceil(p * sorted.size()));
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// Sorts its own copy of the latencies. Throughput is n * 1000 / elapsed_ms; for example, 10000
// queries in 2000 ms gives 5000 qps.
void PrintResult(const std::string& what,
                 std::vector<double> latencies_ms,
                 double sequential_ms,
                 double burst_ms,
                 const std::string& extra) {
  std::sort(latencies_ms.begin(), latencies_ms.end());
  double sum = 0;
  for (double value : latencies_ms) {
    sum += value;
  }
  const double n = static_cast<double>(latencies_ms.size());
  std::printf(
      "RESULT %s n=%zu median_ms=%.3f p99_ms=%.3f mean_ms=%.3f "
      "sequential_qps=%.0f burst_qps=%.0f%s\n",
      what.c_str(), latencies_ms.size(), Percentile(latencies_ms, 0.5),
      Percentile(latencies_ms, 0.99), sum / n, n * 1000.0 / sequential_ms,
      n * 1000.0 / burst_ms, extra.c_str());
  std::fflush(stdout);
}

// Times Runtime.evaluate round trips on one session: `warm_up` unmeasured,
// `count` one after another, then `count` at once. UI thread throughout
// (the DevTools client answers there).
class EvaluateBench {
 public:
  EvaluateBench(std::shared_ptr<runtime::engine::DevToolsClient> devtools,
                std::string session_id,
                int count,
                int warm_up,
                std::function<void(bool)> done)
      : devtools_(std::move(devtools)),
        session_id_(std::move(session_id)),
        count_(count),
        warm_up_(warm_up),
        done_(std::move(done)) {}

  void Start() { SendNext(); }

 private:
  // Each reply triggers the next send, so only one command is in flight. With warm_up 200 and
  // count 10000, commands 1–200 are unmeasured, the clock starts before command 201, and after
  // reply 10200 the burst begins. With warm_up 0, the clock starts before the first send.
  void SendNext() {
    if (sent_ == warm_up_) {
      sequential_start_ = Clock::now();
    }
    if (sent_ == warm_up_ + count_) {
      const double sequential_ms = Ms(Clock::now() - sequential_start_);
      SendBurst(sequential_ms);
      return;
    }
    ++sent_;
    const Clock::time_point start = Clock::now();
    devtools_->Send("Runtime.evaluate", Params(), session_id_,
                    [this, start](const runtime::engine::DevToolsReply& reply) {
                      if (!Check(reply)) {
                        return;
                      }
                      // With one command in flight, sent_ at reply time is this command's number,
                      // so it is measured only when it comes after the warm-up.
                      if (sent_ > warm_up_) {
                        latencies_ms_.push_back(Ms(Clock::now() - start));
                      }
                      SendNext();
                    });
  }

  // All count commands are sent before any reply can be handled on this thread. Only the total
  // burst time is taken; the reported latencies are the sequential ones.
  void SendBurst(double sequential_ms) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count_; ++i) {
      devtools_->Send(
          "Runtime.evaluate", Params(), session_id_,
          [this, start,
           sequential_ms](const runtime::engine::DevToolsReply& reply) {
            // The last of the count replies prints the result. Once a failure has set finished_,
            // Check rejects all further replies.
            if (!Check(reply) || ++burst_answers_ < count_) {
              return;
            }
            PrintResult("Runtime.evaluate", latencies_ms_, sequential_ms,
                        Ms(Clock::now() - start), "");
            Finish(true);
          });
    }
  }

  static nlohmann::json Params() {
    // returnByValue makes /result/value the plain number 2, which Check compares against.
    return {{"expression", "1 + 1"}, {"returnByValue", true}};
  }

  bool Check(const runtime::engine::DevToolsReply& reply) {
    if (finished_) {
      return false;
    }
    // A missing /result/value reads as null, which is not 2, so it counts as a failure.
    if (!reply.ok ||
        reply.result.value(nlohmann::json::json_pointer("/result/value"),
                           nlohmann::json()) != 2) {
      std::fprintf(
          stderr, "query_bench: Runtime.evaluate failed: %s\n",
          reply.ok ? reply.result.dump().c_str() : reply.error.c_str());
      Finish(false);
      return false;
    }
    return true;
  }

  void Finish(bool ok) {
    // Set before posting so that replies still in flight are ignored by Check.
    finished_ = true;
    // Not from inside the DevTools client's callback: `done` may end us.
    PostUi([done = done_, ok] { done(ok); });
  }

  static double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  }

  std::shared_ptr<runtime::engine::DevToolsClient> devtools_;
  const std::string session_id_;
  const int count_;
  const int warm_up_;
  std::function<void(bool)> done_;
  int sent_ = 0;
  int burst_answers_ = 0;
  bool finished_ = false;
  Clock::time_point sequential_start_;
  std::vector<double> latencies_ms_;
};

// Echoes "echo:..." and takes the page's "report:{...}".
class QueryHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  using ReportCallback = std::function<void(const nlohmann::json&)>;
  explicit QueryHandler(ReportCallback on_report)
      : on_report_(std::move(on_report)) {}

  // "echo:" queries are answered with their own text, and "report:" queries with an empty answer.
  // Any other query returns false, leaving it to other router handlers.
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    const std::string text = request.ToString();
    if (text.starts_with("echo:")) {
      callback->Success(text);
      return true;
    }
    if (text.starts_with("report:")) {
      // The answer goes out before the report is handled, so the page's last query completes
      // before the DevTools timing starts.
      callback->Success("");
      // Parses what follows the 7 characters of "report:". Invalid JSON gives a discarded value,
      // which OnReport rejects because it is not an object.
      on_report_(nlohmann::json::parse(text.substr(7), nullptr, false));
      return true;
    }
    return false;
  }

 private:
  ReportCallback on_report_;
};

// Runs the whole benchmark. The page times cefQuery through the router and QueryHandler, and its
// report is printed. StartEvaluate runs 200 ms later, and EvaluateBench's result leads to Close,
// then CloseBrowser, then OnBeforeClose, which quits the loop. Fail can end the run at any point.
class Client : public CefClient,
               public CefLifeSpanHandler,
               public CefDisplayHandler,
               public CefLoadHandler,
               public CefRequestHandler,
               public CefResourceRequestHandler {
 public:
  Client(std::string page_file, int queries, int warm_up)
      : page_file_(std::move(page_file)),
        queries_(queries),
        warm_up_(warm_up),
        query_handler_(
            [this](const nlohmann::json& report) { OnReport(report); }) {
    router_ = CefMessageRouterBrowserSide::Create(CefMessageRouterConfig());
    // The router keeps a raw pointer to query_handler_, a member that lives as long as the Client.
    router_->AddHandler(&query_handler_, false);
  }

  std::string url() const {
    return std::string(kOrigin) + kPagePath + "?n=" + std::to_string(queries_) +
           "&warm=" + std::to_string(warm_up_);
  }

  // Ends the run with a failure unless it has finished.
  void Fail(const std::string& why) {
    // Only the first failure, or the success, sets the exit code and closes the window. Later
    // calls return here, including the deadline task.
    if (finished_) {
      return;
    }
    std::fprintf(stderr, "query_bench: %s\n", why.c_str());
    Close(false);
  }

  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override {
    // Forwards browser-side process messages to the router, which carries the cefQuery traffic.
    return router_->OnProcessMessageReceived(browser, frame, source_process,
                                             message);
  }

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    browser_ = browser;
  }

  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    router_->OnBeforeClose(browser);
    browser_ = nullptr;
    // Ends CefRunMessageLoop so that main goes on to CefShutdown.
    CefQuitMessageLoop();
  }

  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override {
    const std::string text = title.ToString();
    // The page signals its own failure through a title that starts with "bench failed".
    if (text.starts_with("bench failed")) {
      Fail("the page says: " + text);
    }
  }

  void OnLoadError(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   ErrorCode error_code,
                   const CefString& error_text,
                   const CefString& failed_url) override {
    // Only a failed load of the main frame ends the run.
    if (frame->IsMain()) {
      Fail("loading " + failed_url.ToString() +
           " failed: " + error_text.ToString());
    }
  }

  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request,
                      bool user_gesture,
                      bool is_redirect) override {
    // Lets the router cancel pending queries for the frame. Returning false allows the navigation.
    router_->OnBeforeBrowse(browser, frame);
    return false;
  }

  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 TerminationStatus status,
                                 int error_code,
                                 const CefString& error_string) override {
    router_->OnRenderProcessTerminated(browser);
    Fail("the renderer ended");
  }

  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      bool is_navigation,
      bool is_download,
      const CefString& request_initiator,
      bool& disable_default_handling) override {
    // Every request is routed through GetResourceHandler below.
    return this;
  }

  // IO thread. The page, cross-origin isolated so that performance.now()
  // has its fine resolution; anything else on the origin is 404.
  CefRefPtr<CefResourceHandler> GetResourceHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request) override {
    const std::string url = request->GetURL().ToString();
    // Other origins get nullptr, which means default handling.
    if (!url.starts_with(kOrigin)) {
      return nullptr;
    }
    const std::string path = url.substr(std::strlen(kOrigin));
    CefRefPtr<CefStreamReader> page;
    // Strips the query and fragment before comparing the path. For example,
    // "/query_bench.html?n=10&warm=2" becomes "/query_bench.html". If the file cannot be opened,
    // page stays null and the response is a 404.
    if (path.substr(0, path.find_first_of("?#")) == kPagePath) {
      page = CefStreamReader::CreateForFile(page_file_);
    }
    if (!page) {
      return new CefStreamResourceHandler(
          404, "Not Found", "text/plain", {},
          CefStreamReader::CreateForData(nullptr, 0));
    }
    CefResponse::HeaderMap headers;
    headers.insert({"Cross-Origin-Opener-Policy", "same-origin"});
    headers.insert({"Cross-Origin-Embedder-Policy", "require-corp"});
    headers.insert({"Cache-Control", "no-store"});
    return new CefStreamResourceHandler(200, "OK", "text/html", headers, page);
  }

 private:
  void OnReport(const nlohmann::json& report) {
    // A missing, non-array or empty latencies_us list fails the run.
    if (!report.is_object() || !report.contains("latencies_us") ||
        !report["latencies_us"].is_array() || report["latencies_us"].empty()) {
      Fail("the page's report is not readable");
      return;
    }
    std::vector<double> latencies_ms;
    for (const auto& value : report["latencies_us"]) {
      // Converts microseconds from the page into milliseconds, so 250 µs becomes 0.25 ms.
      latencies_ms.push_back(value.get<double>() / 1000.0);
    }
    const bool isolated = report.value("isolated", false);
    PrintResult("cefQuery", std::move(latencies_ms),
                report.value("sequential_ms", 0.0),
                report.value("burst_ms", 0.0),
                std::string(" timer_us=") + (isolated ? "5" : "100"));
    // Let the page's last answer go out before the DevTools run starts.
    PostUi([self = CefRefPtr<Client>(this)] { self->StartEvaluate(); }, 200);
  }

  void StartEvaluate() {
    // The session is found through the runtime's own browser record, matched by identifier. The
    // bench uses that record's DevTools client.
    auto* context = runtime::engine::Context::Get();
    if (!browser_ || !context) {
      Fail("the browser is gone before the DevTools run");
      return;
    }
    auto browser = context->FindBrowser(browser_->GetIdentifier());
    if (!browser || browser->session_id().empty()) {
      Fail("the browser has no DevTools session");
      return;
    }
    evaluate_ = std::make_unique<EvaluateBench>(
        context->devtools(), browser->session_id(), queries_, warm_up_,
        [self = CefRefPtr<Client>(this)](bool ok) {
          if (!ok) {
            self->Fail("the DevTools run failed");
            return;
          }
          self->Close(true);
        });
    evaluate_->Start();
  }

  void Close(bool ok) {
    finished_ = true;
    // The exit code is set before closing, and main returns it once the loop ends.
    g_exit_code = ok ? 0 : 1;
    if (browser_) {
      // A forced close ends in OnBeforeClose, which quits the loop. Without a browser, the loop is
      // quit here directly.
      browser_->GetHost()->CloseBrowser(true);
    } else {
      CefQuitMessageLoop();
    }
  }

  const std::string page_file_;
  const int queries_;
  const int warm_up_;
  QueryHandler query_handler_;
  CefRefPtr<CefMessageRouterBrowserSide> router_;
  CefRefPtr<CefBrowser> browser_;
  // Never reset, so the raw this held by pending DevTools callbacks stays valid until the Client
  // itself is destroyed.
  std::unique_ptr<EvaluateBench> evaluate_;
  bool finished_ = false;
  IMPLEMENT_REFCOUNTING(Client);
};

class WindowDelegate : public CefWindowDelegate {
 public:
  explicit WindowDelegate(CefRefPtr<CefBrowserView> view) : view_(view) {}

  // Attaches the browser view and shows the window once it exists.
  void OnWindowCreated(CefRefPtr<CefWindow> window) override {
    window->AddChildView(view_);
    window->Show();
  }
  void OnWindowDestroyed(CefRefPtr<CefWindow> window) override {
    // Drops the view reference when the window is destroyed.
    view_ = nullptr;
  }

 private:
  CefRefPtr<CefBrowserView> view_;
  IMPLEMENT_REFCOUNTING(WindowDelegate);
};

// The same object serves as the browser-process handler (which creates the Client and window) and
// the renderer-process handler (which runs the renderer side of the message router).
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

  // Renderer side: the message router.
  void OnWebKitInitialized() override {
    // Created once when WebKit initializes, before any context exists, so the context callbacks
    // below can use it.
    renderer_router_ =
        CefMessageRouterRendererSide::Create(CefMessageRouterConfig());
  }
  void OnContextCreated(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override {
    renderer_router_->OnContextCreated(browser, frame, context);
  }
  void OnContextReleased(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override {
    renderer_router_->OnContextReleased(browser, frame, context);
  }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override {
    return renderer_router_->OnProcessMessageReceived(browser, frame,
                                                      source_process, message);
  }

  // Browser side.
  void OnContextInitialized() override {
    client_ =
        new Client(Switch("page", ""), IntSwitch("queries", 10000, 1, 1000000),
                   IntSwitch("warm-up", 200, 0, 100000));
    auto view = CefBrowserView::CreateBrowserView(client_, client_->url(),
                                                  CefBrowserSettings(), nullptr,
                                                  nullptr, nullptr);
    CefWindow::CreateTopLevelWindow(new WindowDelegate(view));
    // Schedules a failure at the deadline, for example 240 s becomes a 240000 ms delay. If the run
    // has already finished, Fail returns without doing anything.
    const int deadline_s = IntSwitch("deadline-s", 240, 1, 3600);
    PostUi(
        [client = client_, deadline_s] {
          client->Fail("no result within " + std::to_string(deadline_s) + " s");
        },
        int64_t{deadline_s} * 1000);
  }

 private:
  CefRefPtr<CefMessageRouterRendererSide> renderer_router_;
  CefRefPtr<Client> client_;
  IMPLEMENT_REFCOUNTING(App);
};

}  // namespace

int main(int argc, char* argv[]) {
  CefMainArgs args(argc, argv);
  CefRefPtr<App> app = new App();
  // Returns 0 or more in CEF's subprocesses, which exit here with that code. Only the browser
  // process parses the switches and goes on.
  const int code = CefExecuteProcess(args, app, nullptr);
  if (code >= 0) {
    return code;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!arg.starts_with("--")) {
      continue;
    }
    // Splits "--name=value" at the first '='. For example, "--queries=500" maps "queries" to
    // "500", and "--name" with no '=' maps to "".
    const auto eq = arg.find('=');
    g_switches[arg.substr(2, eq == std::string::npos ? eq : eq - 2)] =
        eq == std::string::npos ? "" : arg.substr(eq + 1);
  }
  // A missing required switch exits with 2, kept apart from 1, which means a failed run.
  if (Switch("cache", "").empty() || Switch("page", "").empty()) {
    std::fprintf(stderr,
                 "usage: query_bench --cache=<dir> --page=<html file> "
                 "[--queries=N] [--warm-up=W] [--deadline-s=S]\n");
    return 2;
  }
  CefSettings settings;
  settings.no_sandbox = true;
  CefString(&settings.cache_path) = Switch("cache", "");
  // The log file goes inside the cache directory.
  CefString(&settings.log_file) = Switch("cache", "") + "/query_bench.log";
  if (!CefInitialize(args, settings, app, nullptr)) {
    std::fprintf(stderr, "query_bench: CefInitialize failed\n");
    return 1;
  }
  // Blocks until OnBeforeClose or Close quits the loop.
  CefRunMessageLoop();
  CefShutdown();
  return g_exit_code;
}
