#ifndef TESTS_CEF_SAMPLE_SAMPLE_RENDERER_H_
#define TESTS_CEF_SAMPLE_SAMPLE_RENDERER_H_

#include "include/cef_render_process_handler.h"

namespace sample {

// The renderer side: gives the page a native function, sampleChecks(),
// which tries the V8 API against the page and reports to the browser
// process.
class SampleRenderer : public CefRenderProcessHandler {
 public:
  void OnContextCreated(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  void OnUncaughtException(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefV8Context> context,
                           CefRefPtr<CefV8Exception> exception,
                           CefRefPtr<CefV8StackTrace> stackTrace) override;

 private:
  IMPLEMENT_REFCOUNTING(SampleRenderer);
};

}  // namespace sample

#endif  // TESTS_CEF_SAMPLE_SAMPLE_RENDERER_H_
