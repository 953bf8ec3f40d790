// Copyright 2026 The Tarnwell Kiosk Authors.

#ifndef SRC_KIOSK_CLIENT_H_
#define SRC_KIOSK_CLIENT_H_

#include <memory>
#include <vector>

#include "include/cef_client.h"
#include "include/wrapper/cef_message_router.h"

namespace kiosk {

// Role names of the kiosk's two browsers.
inline constexpr char kMainBrowserRole[] = "kiosk_main";
inline constexpr char kTestMonitorBrowserRole[] = "testmonitor_hidden";

// The CEF client of both browsers; its role name decides its behaviour.
//
// The main browser's client owns the browser-side message router and the
// page-query handlers, records the browser, puts its window into kiosk mode,
// lists it with shared::ClientManager and starts the kiosk's shut-down when
// it closes. The hidden test-monitor browser's client only records its
// browser: it routes no page queries and is never listed.
//
// Both roles suppress the context menu and popups, hand key events to the
// key filter, reset the zoom after every main-frame load, pass title
// changes on and route resource requests and main-frame load errors. In the
// lockdown program they also cancel every file dialog a page asks for.
class Client : public CefClient,
               public CefDialogHandler,
               public CefDisplayHandler,
               public CefKeyboardHandler,
               public CefLifeSpanHandler,
               public CefLoadHandler,
               public CefContextMenuHandler,
               public CefRenderHandler,
               public CefRequestHandler,
               public CefResourceRequestHandler {
 public:
  Client(const CefString& name, const CefString& url);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() override;

  // CefClient:
  scoped_refptr<CefContextMenuHandler> GetContextMenuHandler() override;
  scoped_refptr<CefDialogHandler> GetDialogHandler() override;
  scoped_refptr<CefDisplayHandler> GetDisplayHandler() override;
  scoped_refptr<CefKeyboardHandler> GetKeyboardHandler() override;
  scoped_refptr<CefLifeSpanHandler> GetLifeSpanHandler() override;
  scoped_refptr<CefLoadHandler> GetLoadHandler() override;
  scoped_refptr<CefRenderHandler> GetRenderHandler() override;
  scoped_refptr<CefRequestHandler> GetRequestHandler() override;
  bool OnProcessMessageReceived(
      scoped_refptr<CefBrowser> browser,
      scoped_refptr<CefFrame> frame,
      CefProcessId source_process,
      scoped_refptr<CefProcessMessage> message) override;

  // CefDialogHandler:
  bool OnFileDialog(scoped_refptr<CefBrowser> browser,
                    FileDialogMode mode,
                    const CefString& title,
                    const CefString& default_file_path,
                    const std::vector<CefString>& accept_filters,
                    const std::vector<CefString>& accept_extensions,
                    const std::vector<CefString>& accept_descriptions,
                    scoped_refptr<CefFileDialogCallback> callback) override;

  // CefDisplayHandler:
  void OnTitleChange(scoped_refptr<CefBrowser> browser,
                     const CefString& title) override;

  // CefKeyboardHandler:
  bool OnPreKeyEvent(scoped_refptr<CefBrowser> browser,
                     const CefKeyEvent& event,
                     CefEventHandle os_event,
                     bool* is_keyboard_shortcut) override;

  // CefLifeSpanHandler:
  bool OnBeforePopup(
      scoped_refptr<CefBrowser> browser,
      scoped_refptr<CefFrame> frame,
      int popup_id,
      const CefString& target_url,
      const CefString& target_frame_name,
      CefLifeSpanHandler::WindowOpenDisposition target_disposition,
      bool user_gesture,
      const CefPopupFeatures& popup_features,
      CefWindowInfo& window_info,
      scoped_refptr<CefClient>& client,
      CefBrowserSettings& settings,
      scoped_refptr<CefDictionaryValue>& extra_info,
      bool* no_javascript_access) override;
  void OnAfterCreated(scoped_refptr<CefBrowser> browser) override;
  bool DoClose(scoped_refptr<CefBrowser> browser) override;
  void OnBeforeClose(scoped_refptr<CefBrowser> browser) override;

  // CefRenderHandler:
  void GetViewRect(scoped_refptr<CefBrowser> browser, CefRect& rect) override;
  void OnPaint(scoped_refptr<CefBrowser> browser,
               PaintElementType type,
               const RectList& dirty_rects,
               const void* buffer,
               int width,
               int height) override;

  // CefRequestHandler:
  bool OnBeforeBrowse(scoped_refptr<CefBrowser> browser,
                      scoped_refptr<CefFrame> frame,
                      scoped_refptr<CefRequest> request,
                      bool user_gesture,
                      bool is_redirect) override;

  // CefContextMenuHandler:
  void OnBeforeContextMenu(scoped_refptr<CefBrowser> browser,
                           scoped_refptr<CefFrame> frame,
                           scoped_refptr<CefContextMenuParams> params,
                           scoped_refptr<CefMenuModel> model) override;

  // CefLoadHandler:
  void OnLoadError(scoped_refptr<CefBrowser> browser,
                   scoped_refptr<CefFrame> frame,
                   ErrorCode error_code,
                   const CefString& error_text,
                   const CefString& failed_url) override;
  void OnLoadEnd(scoped_refptr<CefBrowser> browser,
                 scoped_refptr<CefFrame> frame,
                 int http_status_code) override;

  // CefRequestHandler:
  scoped_refptr<CefResourceRequestHandler> GetResourceRequestHandler(
      scoped_refptr<CefBrowser> browser,
      scoped_refptr<CefFrame> frame,
      scoped_refptr<CefRequest> request,
      bool is_navigation,
      bool is_download,
      const CefString& request_initiator,
      bool& disable_default_handling) override;
  void OnRenderProcessTerminated(scoped_refptr<CefBrowser> browser,
                                 TerminationStatus status,
                                 int error_code,
                                 const CefString& error_string) override;

  // CefResourceRequestHandler:
  scoped_refptr<CefResourceHandler> GetResourceHandler(
      scoped_refptr<CefBrowser> browser,
      scoped_refptr<CefFrame> frame,
      scoped_refptr<CefRequest> request) override;

 private:
  // Creates the router and the page-query handlers, in their fixed order.
  void CreateMessageRouter();
  // Removes the handlers from the router and drops both.
  void DestroyMessageRouter();

  // The page-query handlers, in the order in which the router offers them a
  // query. Owned from the main browser's creation to its close. Declared
  // before the router, so that a router still held at destruction goes
  // first and never points to a deleted handler.
  std::vector<std::unique_ptr<CefMessageRouterBrowserSide::Handler>>
      message_handler_set_;
  scoped_refptr<CefMessageRouterBrowserSide> message_router_;
  const CefString name_;
  const CefString url_;
  const bool is_main_browser_;
  const bool is_test_monitor_;

  IMPLEMENT_REFCOUNTING(Client);
};

}  // namespace kiosk

#endif  // SRC_KIOSK_CLIENT_H_
