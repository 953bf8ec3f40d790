#ifndef TESTS_CEF_SAMPLE_SAMPLE_HANDLER_H_
#define TESTS_CEF_SAMPLE_SAMPLE_HANDLER_H_

#include <set>
#include <string>

#include "include/cef_client.h"
#include "include/views/cef_window.h"

namespace sample {

// The browser's client: checks what the runtime reports about the browser,
// serves the sample's pages and collects the renderer's findings.
class SampleHandler : public CefClient,
                      public CefLifeSpanHandler,
                      public CefLoadHandler,
                      public CefRequestHandler,
                      public CefResourceRequestHandler {
 public:
  explicit SampleHandler(cef_runtime_style_t expected_style);

  // CefClient:
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefLifeSpanHandler:
  bool OnBeforePopup(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      int popup_id,
      const CefString& target_url,
      const CefString& target_frame_name,
      CefLifeSpanHandler::WindowOpenDisposition target_disposition,
      bool user_gesture,
      const CefPopupFeatures& popupFeatures,
      CefWindowInfo& windowInfo,
      CefRefPtr<CefClient>& client,
      CefBrowserSettings& settings,
      CefRefPtr<CefDictionaryValue>& extra_info,
      bool* no_javascript_access) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefLoadHandler:
  void OnLoadError(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   ErrorCode errorCode,
                   const CefString& errorText,
                   const CefString& failedUrl) override;

  // CefRequestHandler:
  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      bool is_navigation,
      bool is_download,
      const CefString& request_initiator,
      bool& disable_default_handling) override {
    return this;
  }

  // CefResourceRequestHandler:
  CefRefPtr<CefResourceHandler> GetResourceHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request) override;

 private:
  // Closes the browser once every awaited finding is in.
  void Reported(const std::string& what);

  // Views: the window's size as the window manager applied it, then a new
  // size; reports once the window has it.
  void CheckWindowGeometry();
  void AwaitSize(CefRefPtr<CefWindow> window, CefSize size, int tries_left);

  // The last finding: a POST navigation through CefFrame::LoadRequest.
  void SendPostRequest();

  const cef_runtime_style_t expected_style_;
  bool post_sent_ = false;
  CefRefPtr<CefBrowser> browser_;
  std::set<std::string> awaited_;

  IMPLEMENT_REFCOUNTING(SampleHandler);
};

}  // namespace sample

#endif  // TESTS_CEF_SAMPLE_SAMPLE_HANDLER_H_
