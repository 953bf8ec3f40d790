// A small CEF program that uses the API the way CEF documents it, in
// either runtime style and with views or a native window. It prints one
// line per finding on stdout:
//
//   CHECK <name> ok|FAIL <details>
//   WINDOW <X window id>        the browser's top-level window
//   RENDERER_CHECKS_DONE        the page's checks ran; a key press on the
//                               page's focused button now opens a popup
//   DONE                        every expected check has reported
//
// Switches: --cache=<dir>, --use-alloy-style, --use-native.

#ifndef TESTS_CEF_SAMPLE_SAMPLE_APP_H_
#define TESTS_CEF_SAMPLE_SAMPLE_APP_H_

#include <string>

#include "include/cef_app.h"

namespace sample {

// Prints one line and flushes it.
void Print(const std::string& line);
void Check(const std::string& name, bool ok, const std::string& details = "");

class SampleApp : public CefApp, public CefBrowserProcessHandler {
 public:
  SampleApp();

  // CefApp:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override {
    return render_handler_;
  }

  // CefBrowserProcessHandler:
  void OnContextInitialized() override;

 private:
  CefRefPtr<CefRenderProcessHandler> render_handler_;

  IMPLEMENT_REFCOUNTING(SampleApp);
};

}  // namespace sample

#endif  // TESTS_CEF_SAMPLE_SAMPLE_APP_H_
