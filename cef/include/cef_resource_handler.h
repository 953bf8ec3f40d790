// Answers one resource request with a response of the program's own.
// Methods are called on the IO thread unless noted.

#ifndef CEF_INCLUDE_CEF_RESOURCE_HANDLER_H_
#define CEF_INCLUDE_CEF_RESOURCE_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_callback.h"
#include "include/cef_cookie.h"
#include "include/cef_request.h"
#include "include/cef_response.h"

// Continues a Skip that could not complete at once.
class CefResourceSkipCallback : public virtual CefBaseRefCounted {
 public:
  // |bytes_skipped| > 0: skipped that many; <= 0: failed.
  virtual void Continue(int64_t bytes_skipped) = 0;
};

// Continues a Read that could not complete at once.
class CefResourceReadCallback : public virtual CefBaseRefCounted {
 public:
  // |bytes_read| > 0: read that many; 0: complete; < 0: failed.
  virtual void Continue(int bytes_read) = 0;
};

class CefResourceHandler : public virtual CefBaseRefCounted {
 public:
  // Opens the response. Return true with |handle_request| true to answer
  // at once, true with |handle_request| false to answer later through
  // |callback|, false with |handle_request| true to cancel, and false with
  // |handle_request| false to fall back to ProcessRequest.
  virtual bool Open(CefRefPtr<CefRequest> request,
                    bool& handle_request,
                    CefRefPtr<CefCallback> callback) {
    handle_request = false;
    return false;
  }

  // Older form of Open: return true and call |callback| when the headers
  // are ready.
  virtual bool ProcessRequest(CefRefPtr<CefRequest> request,
                              CefRefPtr<CefCallback> callback) {
    return false;
  }

  // Fills |response| (status, MIME type, headers). |response_length| is the
  // body size, or -1 when unknown. A non-empty |redirectUrl| redirects.
  virtual void GetResponseHeaders(CefRefPtr<CefResponse> response,
                                  int64_t& response_length,
                                  CefString& redirectUrl) = 0;

  // Skips |bytes_to_skip| bytes of the body; see CefResourceSkipCallback.
  virtual bool Skip(int64_t bytes_to_skip,
                    int64_t& bytes_skipped,
                    CefRefPtr<CefResourceSkipCallback> callback) {
    bytes_skipped = -2;
    return false;
  }

  // Reads body bytes. Return true with |bytes_read| > 0 for data now, true
  // with 0 and call |callback| later for data not yet available, false with
  // 0 at the end, false with a net error code (< 0) on failure. False with
  // -1 asks for ReadResponse instead (the default).
  virtual bool Read(void* data_out,
                    int bytes_to_read,
                    int& bytes_read,
                    CefRefPtr<CefResourceReadCallback> callback) {
    bytes_read = -1;
    return false;
  }

  // Older form of Read (used when Read answers false with -1).
  virtual bool ReadResponse(void* data_out,
                            int bytes_to_read,
                            int& bytes_read,
                            CefRefPtr<CefCallback> callback) {
    bytes_read = -2;
    return false;
  }

  // The request was cancelled.
  virtual void Cancel() = 0;
};

#endif  // CEF_INCLUDE_CEF_RESOURCE_HANDLER_H_
