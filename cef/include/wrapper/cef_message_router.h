// Asynchronous queries from page script to the browser process.
//
// The renderer side installs two page functions (by default):
//   var id = window.cefQuery({request: "text", persistent: false,
//                             onSuccess: function(response) {},
//                             onFailure: function(error_code, error_message)
//                             {}});
//   window.cefQueryCancel(id);
// The browser side offers each query to its handlers in order until one
// claims it; the handler answers through the query's Callback, from any
// thread. A query that no handler claims fails with -1 "The query has been
// canceled". Pending queries are cancelled when the page navigates, its
// context is released or the renderer dies.

#ifndef CEF_INCLUDE_WRAPPER_CEF_MESSAGE_ROUTER_H_
#define CEF_INCLUDE_WRAPPER_CEF_MESSAGE_ROUTER_H_

#include "include/base/cef_ref_counted.h"
#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"

// The configuration; both sides must use the same one.
struct CefMessageRouterConfig {
  CefMessageRouterConfig();

  // Names of the page functions.
  CefString js_query_function;
  CefString js_cancel_function;

  // Requests and responses larger than this many bytes are sent through
  // shared memory; smaller ones inside the process message.
  size_t message_size_threshold;
};

// A request or response that came as bytes.
class CefBinaryBuffer : public CefBaseRefCounted {
 public:
  virtual const void* GetData() const = 0;
  virtual void* GetData() = 0;
  virtual size_t GetSize() const = 0;
};

// The browser-process side. Create one per client on the UI thread.
class CefMessageRouterBrowserSide
    : public base::RefCountedThreadSafe<CefMessageRouterBrowserSide> {
 public:
  // The answer channel of one query. Usable from any thread.
  class Callback : public CefBaseRefCounted {
   public:
    // Answers the query. A non-persistent query is done after this.
    virtual void Success(const CefString& response) = 0;

    // Answers with bytes.
    virtual void Success(const void* data, size_t size) = 0;

    // Fails the query; the query is done after this, persistent or not.
    virtual void Failure(int error_code, const CefString& error_message) = 0;
  };

  // Receives queries on the UI thread.
  class Handler {
   public:
    typedef CefMessageRouterBrowserSide::Callback Callback;

    // A query with text. Return true to claim it (and answer through
    // |callback|, now or later); false offers it to the next handler.
    virtual bool OnQuery(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         int64_t query_id,
                         const CefString& request,
                         bool persistent,
                         CefRefPtr<Callback> callback) {
      return false;
    }

    // A query with bytes.
    virtual bool OnQuery(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         int64_t query_id,
                         CefRefPtr<const CefBinaryBuffer> request,
                         bool persistent,
                         CefRefPtr<Callback> callback) {
      return false;
    }

    // A claimed query was cancelled; its callback must not be used any more.
    virtual void OnQueryCanceled(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefFrame> frame,
                                 int64_t query_id) {}

    virtual ~Handler() {}
  };

  static CefRefPtr<CefMessageRouterBrowserSide> Create(
      const CefMessageRouterConfig& config);

  // Adds |handler| (owned by the caller) first or last in the order. False
  // when it is already added.
  virtual bool AddHandler(Handler* handler, bool first) = 0;

  // Removes |handler| and cancels its pending queries. False when it was
  // not added.
  virtual bool RemoveHandler(Handler* handler) = 0;

  // Cancels the pending queries of |browser| (all browsers when null) that
  // |handler| claimed (any handler when null).
  virtual void CancelPending(CefRefPtr<CefBrowser> browser,
                             Handler* handler) = 0;

  // The number of pending queries of |browser| and |handler| (null: all).
  virtual int GetPendingCount(CefRefPtr<CefBrowser> browser,
                              Handler* handler) = 0;

  // Call from CefLifeSpanHandler::OnBeforeClose.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) = 0;

  // Call from CefRequestHandler::OnRenderProcessTerminated.
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser) = 0;

  // Call from CefRequestHandler::OnBeforeBrowse.
  virtual void OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefFrame> frame) = 0;

  // Call from CefClient::OnProcessMessageReceived; true when the message
  // was the router's.
  virtual bool OnProcessMessageReceived(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefProcessId source_process,
      CefRefPtr<CefProcessMessage> message) = 0;

 protected:
  friend class base::RefCountedThreadSafe<CefMessageRouterBrowserSide>;

  virtual ~CefMessageRouterBrowserSide() {}
};

// The renderer-process side. Create one in OnWebKitInitialized.
class CefMessageRouterRendererSide
    : public base::RefCountedThreadSafe<CefMessageRouterRendererSide> {
 public:
  static CefRefPtr<CefMessageRouterRendererSide> Create(
      const CefMessageRouterConfig& config);

  // The number of pending queries of |browser| in |context| (null: all).
  virtual int GetPendingCount(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefV8Context> context) = 0;

  // Call from CefRenderProcessHandler::OnContextCreated.
  virtual void OnContextCreated(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context) = 0;

  // Call from CefRenderProcessHandler::OnContextReleased.
  virtual void OnContextReleased(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefFrame> frame,
                                 CefRefPtr<CefV8Context> context) = 0;

  // Call from CefRenderProcessHandler::OnProcessMessageReceived; true when
  // the message was the router's.
  virtual bool OnProcessMessageReceived(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefProcessId source_process,
      CefRefPtr<CefProcessMessage> message) = 0;

 protected:
  friend class base::RefCountedThreadSafe<CefMessageRouterRendererSide>;

  virtual ~CefMessageRouterRendererSide() {}
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_MESSAGE_ROUTER_H_
