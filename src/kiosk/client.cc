// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/kiosk/client.h"

#include "build_settings/build_profile.h"
#include "include/base/cef_logging.h"

#include "src/kiosk/client_callbacks.h"
#include "src/kiosk/common/kiosk_helper.h"
#include "src/kiosk/common/linux/kiosk.h"
#include "src/kiosk/message_handlers/kiosk_message_handler.h"
#include "src/kiosk/message_handlers/local_storage_message_handler.h"
#include "src/kiosk/message_handlers/query_sender.h"
#include "src/kiosk/message_handlers/tts_message_handler.h"
#include "src/kiosk/message_handlers/unhandled_message_handler.h"
#include "src/kiosk/message_handlers/zoom_message_handler.h"
#include "src/kiosk/resource_routing.h"

namespace kiosk {

Client::Client(const CefString& name, const CefString& url)
    : name_(name),
      url_(url),
      is_main_browser_(name.ToString() == kMainBrowserRole),
      is_test_monitor_(name.ToString() == kTestMonitorBrowserRole) {}

Client::~Client() = default;

scoped_refptr<CefContextMenuHandler> Client::GetContextMenuHandler() {
  return this;
}

scoped_refptr<CefDialogHandler> Client::GetDialogHandler() {
  // The deployment programs keep the default dialogs.
  if constexpr (BuildProfile::kPlatformLockdown) {
    return this;
  }
  return nullptr;
}

scoped_refptr<CefDisplayHandler> Client::GetDisplayHandler() {
  return this;
}

scoped_refptr<CefKeyboardHandler> Client::GetKeyboardHandler() {
  return this;
}

scoped_refptr<CefLifeSpanHandler> Client::GetLifeSpanHandler() {
  return this;
}

scoped_refptr<CefLoadHandler> Client::GetLoadHandler() {
  return this;
}

scoped_refptr<CefRenderHandler> Client::GetRenderHandler() {
  return this;
}

scoped_refptr<CefRequestHandler> Client::GetRequestHandler() {
  return this;
}

bool Client::OnProcessMessageReceived(
    scoped_refptr<CefBrowser> browser,
    scoped_refptr<CefFrame> frame,
    CefProcessId source_process,
    scoped_refptr<CefProcessMessage> message) {
  if (!is_main_browser_ || !message_router_) {
    return false;
  }
  if (message && message->GetName().ToString() == kDocumentOriginMessage) {
    scoped_refptr<CefListValue> arguments = message->GetArgumentList();
    if (browser && frame && arguments && source_process == PID_RENDERER) {
      RememberDocumentOrigin(browser->GetIdentifier(),
                             frame->GetIdentifier().ToString(),
                             arguments->GetString(0).ToString());
    }
    return true;
  }
  return message_router_->OnProcessMessageReceived(browser, frame,
                                                   source_process, message);
}

bool Client::OnFileDialog(scoped_refptr<CefBrowser> /*browser*/,
                          FileDialogMode /*mode*/,
                          const CefString& /*title*/,
                          const CefString& /*default_file_path*/,
                          const std::vector<CefString>& /*accept_filters*/,
                          const std::vector<CefString>& /*accept_extensions*/,
                          const std::vector<CefString>& /*accept_descriptions*/,
                          scoped_refptr<CefFileDialogCallback> callback) {
  // A file dialog would reach the whole file system: the page gets none.
  LOG(INFO) << "File dialog cancelled.";
  callback->Cancel();
  return true;
}

void Client::OnTitleChange(scoped_refptr<CefBrowser> browser,
                           const CefString& title) {
  shared::OnTitleChange(browser, title);
}

bool Client::OnPreKeyEvent(scoped_refptr<CefBrowser> browser,
                           const CefKeyEvent& event,
                           CefEventHandle /*os_event*/,
                           bool* /*is_keyboard_shortcut*/) {
  return HandlePreKeyEvent(browser, event);
}

bool Client::OnBeforePopup(
    scoped_refptr<CefBrowser> /*browser*/,
    scoped_refptr<CefFrame> /*frame*/,
    int /*popup_id*/,
    const CefString& /*target_url*/,
    const CefString& /*target_frame_name*/,
    CefLifeSpanHandler::WindowOpenDisposition /*target_disposition*/,
    bool /*user_gesture*/,
    const CefPopupFeatures& /*popup_features*/,
    CefWindowInfo& /*window_info*/,
    scoped_refptr<CefClient>& /*client*/,
    CefBrowserSettings& /*settings*/,
    scoped_refptr<CefDictionaryValue>& /*extra_info*/,
    bool* /*no_javascript_access*/) {
  // The kiosk stays one window: every popup is cancelled.
  return true;
}

void Client::OnAfterCreated(scoped_refptr<CefBrowser> browser) {
  if (is_test_monitor_) {
    SetTestMonitorBrowser(browser);
    return;
  }
  if (!is_main_browser_) {
    return;
  }
  // The kiosk window takes its kiosk mode and loads the start page only
  // once the desktop's shortcuts are off: the lockdown, started before the
  // engine, has run meanwhile.
  WaitForPlatform();
  CreateMessageRouter();
  SetMainBrowser(browser);
  SetupWindowKioskMode(browser);
  shared::OnAfterCreated(browser);
}

bool Client::DoClose(scoped_refptr<CefBrowser> browser) {
  if (is_main_browser_) {
    // Read the hidden browser before Uninitialize drops the reference.
    if (scoped_refptr<CefBrowser> test_monitor = GetTestMonitorBrowser()) {
      test_monitor->GetHost()->CloseBrowser(false);
    }
    Uninitialize(browser);
  }
  return shared::DoClose(browser);
}

void Client::OnBeforeClose(scoped_refptr<CefBrowser> browser) {
  DestroyMessageRouter();
  if (!is_test_monitor_) {
    shared::OnBeforeClose(browser);
  }
}

void Client::GetViewRect(scoped_refptr<CefBrowser> /*browser*/, CefRect& rect) {
  rect = CefRect(0, 0, 1, 1);
}

void Client::OnPaint(scoped_refptr<CefBrowser> /*browser*/,
                     PaintElementType /*type*/,
                     const RectList& /*dirty_rects*/,
                     const void* /*buffer*/,
                     int /*width*/,
                     int /*height*/) {}

bool Client::OnBeforeBrowse(scoped_refptr<CefBrowser> browser,
                            scoped_refptr<CefFrame> frame,
                            scoped_refptr<CefRequest> /*request*/,
                            bool /*user_gesture*/,
                            bool /*is_redirect*/) {
  if (is_main_browser_ && message_router_) {
    message_router_->OnBeforeBrowse(browser, frame);
  }
  return false;
}

void Client::OnBeforeContextMenu(scoped_refptr<CefBrowser> /*browser*/,
                                 scoped_refptr<CefFrame> /*frame*/,
                                 scoped_refptr<CefContextMenuParams> /*params*/,
                                 scoped_refptr<CefMenuModel> model) {
  if (model) {
    model->Clear();
  }
}

void Client::OnLoadError(scoped_refptr<CefBrowser> browser,
                         scoped_refptr<CefFrame> frame,
                         ErrorCode error_code,
                         const CefString& /*error_text*/,
                         const CefString& failed_url) {
  if (!frame || !ShouldShowErrorPage(frame->IsMain(), error_code,
                                     failed_url.ToString())) {
    return;
  }
  browser->GetMainFrame()->LoadURL(GetErrorPageURL());
}

void Client::OnLoadEnd(scoped_refptr<CefBrowser> browser,
                       scoped_refptr<CefFrame> frame,
                       int /*http_status_code*/) {
  if (frame && frame->IsMain()) {
    browser->GetHost()->SetZoomLevel(0.0);
  }
}

scoped_refptr<CefResourceRequestHandler> Client::GetResourceRequestHandler(
    scoped_refptr<CefBrowser> /*browser*/,
    scoped_refptr<CefFrame> /*frame*/,
    scoped_refptr<CefRequest> /*request*/,
    bool /*is_navigation*/,
    bool /*is_download*/,
    const CefString& /*request_initiator*/,
    bool& /*disable_default_handling*/) {
  return this;
}

void Client::OnRenderProcessTerminated(scoped_refptr<CefBrowser> browser,
                                       TerminationStatus /*status*/,
                                       int /*error_code*/,
                                       const CefString& /*error_string*/) {
  if (is_main_browser_ && message_router_) {
    message_router_->OnRenderProcessTerminated(browser);
  }
}

scoped_refptr<CefResourceHandler> Client::GetResourceHandler(
    scoped_refptr<CefBrowser> /*browser*/,
    scoped_refptr<CefFrame> /*frame*/,
    scoped_refptr<CefRequest> request) {
  if (!request) {
    return nullptr;
  }
  return GetLocalResourceHandler(request->GetURL().ToString());
}

void Client::CreateMessageRouter() {
  DestroyMessageRouter();
  CefMessageRouterConfig config;
  message_router_ = CefMessageRouterBrowserSide::Create(config);

  // Each handler claims only its own commands, so the order changes no
  // reply. The unhandled-query handler logs every query it is offered and
  // claims none: last in line, it logs only the queries nobody claimed.
  message_handler_set_.push_back(std::make_unique<KioskMessageHandler>());
  message_handler_set_.push_back(
      std::make_unique<LocalStorageMessageHandler>());
  message_handler_set_.push_back(std::make_unique<ZoomMessageHandler>());
  message_handler_set_.push_back(std::make_unique<TTSMessageHandler>());
  message_handler_set_.push_back(std::make_unique<UnhandledMessageHandler>());
  for (const auto& handler : message_handler_set_) {
    message_router_->AddHandler(handler.get(), /*first=*/false);
  }
}

void Client::DestroyMessageRouter() {
  if (message_router_) {
    // The router fails the handlers' pending queries as they are removed.
    for (const auto& handler : message_handler_set_) {
      message_router_->RemoveHandler(handler.get());
    }
  }
  message_handler_set_.clear();
  message_router_ = nullptr;
}

}  // namespace kiosk
