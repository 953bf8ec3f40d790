// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/kiosk/renderer_app.h"

#include "src/kiosk/message_handlers/query_sender.h"

namespace kiosk {

namespace {

// Name of the browser-process message whose three arguments (test-monitor URL, event, query id)
// are handed to every function that pages registered through registerTestMonitorEventHandler.
const char kLogTestMonitorEventMessage[] = "logTestMonitorEvent";

// Tells the browser process the security origin of the frame's new
// document, which decides whether its queries are answered. Read before any
// script of the document has run.
void SendDocumentOrigin(const scoped_refptr<CefFrame>& frame,
                        const scoped_refptr<CefV8Value>& global) {
  // Reads the global object's "origin" property; when there is no global, no such property, or a
  // value that is not a string, the literal "null" is sent instead.
  scoped_refptr<CefV8Value> origin =
      global ? global->GetValue("origin") : nullptr;
  scoped_refptr<CefProcessMessage> message =
      CefProcessMessage::Create(kDocumentOriginMessage);
  message->GetArgumentList()->SetString(0, origin && origin->IsString()
                                               ? origin->GetStringValue()
                                               : CefString("null"));
  // Sent to the browser process from the frame itself, so the origin arrives tied to the frame it
  // belongs to.
  frame->SendProcessMessage(PID_BROWSER, message);
}

}  // namespace

// Static, so every context of the process registers into the same handler and the same list of
// callbacks.
scoped_refptr<TestMonitorV8Handler> RendererApp::testMonitorV8Handler_;

scoped_refptr<CefRenderProcessHandler> RendererApp::GetRenderProcessHandler() {
  // The app object also acts as its own render-process handler, since it inherits both interfaces.
  return this;
}

void RendererApp::OnWebKitInitialized() {
  CefMessageRouterConfig config;
  // Until this runs, message_router_ is null and the other handlers skip the router.
  message_router_ = CefMessageRouterRendererSide::Create(config);
}

void RendererApp::OnContextCreated(scoped_refptr<CefBrowser> browser,
                                   scoped_refptr<CefFrame> frame,
                                   scoped_refptr<CefV8Context> context) {
  scoped_refptr<CefV8Value> global = context->GetGlobal();
  if (frame) {
    // Sent before the router installs its page functions in this context, so the origin message
    // leaves ahead of any query from the new document.
    SendDocumentOrigin(frame, global);
  }
  if (!testMonitorV8Handler_) {
    // Created lazily on the first context and then kept for the life of the process.
    testMonitorV8Handler_ = new TestMonitorV8Handler();
  }
  // Each context gets its own function object, but all of them are bound to the one shared
  // handler.
  scoped_refptr<CefV8Value> function = CefV8Value::CreateFunction(
      kRegisterTestMonitorEventHandler, testMonitorV8Handler_);
  // If there is no global or the function could not be made, the page simply has no registration
  // function.
  if (global && function) {
    global->SetValue(kRegisterTestMonitorEventHandler, function,
                     V8_PROPERTY_ATTRIBUTE_NONE);
  }
  if (message_router_) {
    message_router_->OnContextCreated(browser, frame, context);
  }
}

void RendererApp::OnContextReleased(scoped_refptr<CefBrowser> browser,
                                    scoped_refptr<CefFrame> frame,
                                    scoped_refptr<CefV8Context> context) {
  if (message_router_) {
    message_router_->OnContextReleased(browser, frame, context);
  }
  // A released context and its values may never be used again.
  if (testMonitorV8Handler_) {
    // Drops this context's registrations so DeliverEvent never enters a context that has been
    // released.
    testMonitorV8Handler_->RemoveContext(context);
  }
}

bool RendererApp::OnProcessMessageReceived(
    scoped_refptr<CefBrowser> browser,
    scoped_refptr<CefFrame> frame,
    CefProcessId source_process,
    scoped_refptr<CefProcessMessage> message) {
  // Every other message goes to the router; false, meaning not handled, when there is no router or
  // the router declines the message.
  if (message->GetName().ToString() != kLogTestMonitorEventMessage) {
    return message_router_ && message_router_->OnProcessMessageReceived(
                                  browser, frame, source_process, message);
  }
  scoped_refptr<CefListValue> arguments = message->GetArgumentList();
  if (testMonitorV8Handler_ && arguments) {
    // The arguments are read in the order the browser sends them: 0 the URL, 1 the event, 2 the
    // query id.
    testMonitorV8Handler_->DeliverEvent(arguments->GetString(0).ToString(),
                                        arguments->GetString(1).ToString(),
                                        arguments->GetInt(2));
  }
  // The message counts as handled even when there is no handler or no argument list.
  return true;
}

}  // namespace kiosk
