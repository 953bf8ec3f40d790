/*
 * Creates the one browser once CEF's context is ready, after two self-checks on base callbacks and
 * the global request context. Without --use-native, the browser lives in a BrowserView that
 * SampleWindowDelegate places in a top-level views window. With --use-native, CefBrowserHost
 * creates it in a native window. Both views delegates take the runtime style from
 * --use-alloy-style, so window, view and handler agree. Print and Check write the stdout lines
 * that every other part of the program reports through.
 */
#include "tests/cef_sample/sample_app.h"

#include <cstdio>

#include "include/base/cef_callback.h"
#include "include/cef_browser.h"
#include "include/cef_command_line.h"
#include "include/cef_request_context.h"
#include "include/cef_version.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_window.h"
#include "include/wrapper/cef_helpers.h"
#include "tests/cef_sample/sample_handler.h"
#include "tests/cef_sample/sample_renderer.h"

namespace sample {

// CEF's numbers: a program built against these headers talks to libcef
// with them.
static_assert(CEF_VERSION_MAJOR == 150);
// These asserts stop the build if the headers' enum values differ from the ones pinned here.
static_assert(CEF_SHOW_STATE_NORMAL == 0 && CEF_SHOW_STATE_MINIMIZED == 1 &&
              CEF_SHOW_STATE_MAXIMIZED == 2 && CEF_SHOW_STATE_FULLSCREEN == 3 &&
              CEF_SHOW_STATE_HIDDEN == 4);
static_assert(CEF_WOD_NEW_FOREGROUND_TAB == 3 && CEF_WOD_NEW_POPUP == 5 &&
              CEF_WOD_NEW_SPLIT_VIEW == 12 && CEF_WOD_NUM_VALUES == 13);
static_assert(REFERRER_POLICY_NUM_VALUES == 8 && CEF_CTT_UNKNOWN == 0);

namespace {

constexpr char kStartUrl[] = "https://sample.test/index.html";

bool UseAlloyStyle() {
  return CefCommandLine::GetGlobalCommandLine()->HasSwitch("use-alloy-style");
}

// Without the switch the default style is requested, while OnContextInitialized tells
// SampleHandler to expect Chrome style, so the runtime_style check passes only if the default is
// reported as Chrome.
cef_runtime_style_t RequestedStyle() {
  return UseAlloyStyle() ? CEF_RUNTIME_STYLE_ALLOY : CEF_RUNTIME_STYLE_DEFAULT;
}

class SampleBrowserViewDelegate : public CefBrowserViewDelegate {
 public:
  cef_runtime_style_t GetBrowserRuntimeStyle() override {
    return RequestedStyle();
  }

 private:
  IMPLEMENT_REFCOUNTING(SampleBrowserViewDelegate);
};

class SampleWindowDelegate : public CefWindowDelegate {
 public:
  explicit SampleWindowDelegate(CefRefPtr<CefBrowserView> browser_view)
      : browser_view_(browser_view) {}

  // Adding the view is what gives it a parent and a window, so the parent_view check must follow
  // it. delegate_sizes expects exactly the sizes returned below, and an empty maximum because
  // GetMaximumSize is not overridden here.
  void OnWindowCreated(CefRefPtr<CefWindow> window) override {
    window->AddChildView(browser_view_);
    CefRefPtr<CefView> parent = browser_view_->GetParentView();
    Check("parent_view", parent && parent->IsSame(window) &&
                             browser_view_->GetWindow()->IsSame(window));
    Check("delegate_sizes", window->GetPreferredSize() == CefSize(640, 480) &&
                                window->GetMinimumSize() == CefSize(320, 240) &&
                                window->GetMaximumSize().IsEmpty());
    window->Show();
  }
  void OnWindowDestroyed(CefRefPtr<CefWindow> window) override {
    browser_view_ = nullptr;
  }
  // With a live browser, closing is left to TryCloseBrowser, whose result decides whether the
  // window may close now. Without a browser, the window closes at once.
  bool CanClose(CefRefPtr<CefWindow> window) override {
    CefRefPtr<CefBrowser> browser = browser_view_->GetBrowser();
    return browser ? browser->GetHost()->TryCloseBrowser() : true;
  }
  // Being asked is itself the finding, so this check always reports ok.
  cef_show_state_t GetInitialShowState(CefRefPtr<CefWindow> window) override {
    Check("initial_show_state_asked", true);
    return CEF_SHOW_STATE_NORMAL;
  }
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override {
    return CefSize(640, 480);
  }
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override {
    return CefSize(320, 240);
  }
  cef_runtime_style_t GetWindowRuntimeStyle() override {
    return RequestedStyle();
  }

 private:
  CefRefPtr<CefBrowserView> browser_view_;

  IMPLEMENT_REFCOUNTING(SampleWindowDelegate);
};

int Add(int a, int b) {
  return a + b;
}

int Twice(int value) {
  return 2 * value;
}

// Then feeds Add's result into Twice: with 1 bound and 2 passed, Add gives 3 and Twice gives 6.
// IgnoreResult turns the int-returning Add into a OnceClosure, which is only run. Each
// OnceCallback is consumed by moving it into Run.
void CheckCallbacks() {
  base::OnceCallback<int(int)> chained =
      base::BindOnce(&Add, 1).Then(base::BindOnce(&Twice));
  const int chained_result = std::move(chained).Run(2);
  base::OnceClosure ignoring = base::BindOnce(base::IgnoreResult(&Add), 1, 2);
  std::move(ignoring).Run();
  Check("callbacks", chained_result == 6,
        "Then gave " + std::to_string(chained_result));
}

// The context must be the same object on a second lookup, have a cookie manager, and use the
// --cache directory that main also sets as the cache path.
void CheckGlobalContext() {
  CefRefPtr<CefRequestContext> context = CefRequestContext::GetGlobalContext();
  const std::string cache =
      CefCommandLine::GetGlobalCommandLine()->GetSwitchValue("cache");
  Check("global_context",
        context && context->IsGlobal() &&
            context->IsSame(CefRequestContext::GetGlobalContext()) &&
            context->GetCookieManager(nullptr) &&
            context->GetCachePath().ToString() == cache,
        context ? context->GetCachePath().ToString() : "null");
}

}  // namespace

// Flushing after each line lets a reader of a piped stdout see every line as soon as it is
// printed.
void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void Check(const std::string& name, bool ok, const std::string& details) {
  Print("CHECK " + name + (ok ? " ok " : " FAIL ") + details);
}

SampleApp::SampleApp() : render_handler_(new SampleRenderer()) {}

void SampleApp::OnContextInitialized() {
  CEF_REQUIRE_UI_THREAD();
  CheckCallbacks();
  CheckGlobalContext();

  const bool alloy = UseAlloyStyle();
  // The handler gets Chrome rather than default as its expected style and compares it with what
  // the created browser reports.
  CefRefPtr<SampleHandler> handler = new SampleHandler(
      alloy ? CEF_RUNTIME_STYLE_ALLOY : CEF_RUNTIME_STYLE_CHROME);
  CefBrowserSettings browser_settings;
  if (!CefCommandLine::GetGlobalCommandLine()->HasSwitch("use-native")) {
    // The view goes to the window delegate, which adds it in OnWindowCreated. The return keeps the
    // native path from creating a second browser.
    CefRefPtr<CefBrowserView> browser_view = CefBrowserView::CreateBrowserView(
        handler, kStartUrl, browser_settings, nullptr, nullptr,
        new SampleBrowserViewDelegate());
    CefWindow::CreateTopLevelWindow(new SampleWindowDelegate(browser_view));
    return;
  }
  CefWindowInfo window_info;
  // On the native path the style travels in CefWindowInfo instead of through a delegate.
  window_info.runtime_style = RequestedStyle();
  CefBrowserHost::CreateBrowser(window_info, handler, kStartUrl,
                                browser_settings, nullptr, nullptr);
}

}  // namespace sample
