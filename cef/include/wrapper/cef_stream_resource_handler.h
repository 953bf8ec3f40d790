// A resource handler that answers with the bytes of a stream.

#ifndef CEF_INCLUDE_WRAPPER_CEF_STREAM_RESOURCE_HANDLER_H_
#define CEF_INCLUDE_WRAPPER_CEF_STREAM_RESOURCE_HANDLER_H_

#include "include/cef_resource_handler.h"
#include "include/cef_response.h"
#include "include/cef_stream.h"

// Every field is const and set by a constructor, so each request this handler serves gets the same
// status, MIME type, headers and stream. The handler is reference counted, and copying is deleted.
class CefStreamResourceHandler : public CefResourceHandler {
 public:
  // Status 200 "OK" with |mime_type|.
  CefStreamResourceHandler(const CefString& mime_type,
                           CefRefPtr<CefStreamReader> stream);

  // A response with the given status, MIME type and headers.
  CefStreamResourceHandler(int status_code,
                           const CefString& status_text,
                           const CefString& mime_type,
                           CefResponse::HeaderMap header_map,
                           CefRefPtr<CefStreamReader> stream);

  CefStreamResourceHandler(const CefStreamResourceHandler&) = delete;
  CefStreamResourceHandler& operator=(const CefStreamResourceHandler&) = delete;

  // CefResourceHandler methods.
  bool Open(CefRefPtr<CefRequest> request,
            bool& handle_request,
            CefRefPtr<CefCallback> callback) override;
  // ProcessRequest and ReadResponse take a plain CefCallback, while Open, Skip and Read take their
  // own callback types; all of them are overridden here.
  bool ProcessRequest(CefRefPtr<CefRequest> request,
                      CefRefPtr<CefCallback> callback) override;
  void GetResponseHeaders(CefRefPtr<CefResponse> response,
                          int64_t& response_length,
                          CefString& redirectUrl) override;
  // Skip and Read report progress through the bytes_skipped and bytes_read out-parameters.
  bool Skip(int64_t bytes_to_skip,
            int64_t& bytes_skipped,
            CefRefPtr<CefResourceSkipCallback> callback) override;
  bool Read(void* data_out,
            int bytes_to_read,
            int& bytes_read,
            CefRefPtr<CefResourceReadCallback> callback) override;
  bool ReadResponse(void* data_out,
                    int bytes_to_read,
                    int& bytes_read,
                    CefRefPtr<CefCallback> callback) override;
  void Cancel() override;

 private:
  // The constructor that takes only a MIME type and a stream sets this to 200.
  const int status_code_;
  const CefString status_text_;
  const CefString mime_type_;
  // The constructor takes the header map by value and keeps it as given.
  const CefResponse::HeaderMap header_map_;
  // The reader the response body comes from. The pointer is fixed for the handler's life, but
  // reading still moves the reader's position.
  const CefRefPtr<CefStreamReader> stream_;

  // Supplies the reference count that the CefRefPtr holders of this handler share.
  IMPLEMENT_REFCOUNTING(CefStreamResourceHandler);
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_STREAM_RESOURCE_HANDLER_H_
