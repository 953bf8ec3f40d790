// CefStreamResourceHandler: answers a request with the bytes of a stream.

#include "include/wrapper/cef_stream_resource_handler.h"

#include <algorithm>
#include <vector>

namespace {

// Reads up to |size| bytes; returns how many were read.
int ReadFully(CefRefPtr<CefStreamReader> stream, void* data, int size) {
  // One Read may return fewer bytes than asked for, so reading repeats until size is reached or a
  // Read returns zero; size 10 with reads of 4, 4 and 0 gives 8.
  if (!stream || !data || size <= 0) {
    return 0;
  }
  auto* out = static_cast<char*>(data);
  int total = 0;
  while (total < size) {
    const size_t got =
        stream->Read(out + total, 1, static_cast<size_t>(size - total));
    if (got == 0) {
      break;
    }
    total += static_cast<int>(got);
  }
  return total;
}

}  // namespace

CefStreamResourceHandler::CefStreamResourceHandler(
    const CefString& mime_type,
    CefRefPtr<CefStreamReader> stream)
    : status_code_(200),
      status_text_("OK"),
      mime_type_(mime_type),
      stream_(stream) {}

CefStreamResourceHandler::CefStreamResourceHandler(
    int status_code,
    const CefString& status_text,
    const CefString& mime_type,
    CefResponse::HeaderMap header_map,
    CefRefPtr<CefStreamReader> stream)
    : status_code_(status_code),
      status_text_(status_text),
      mime_type_(mime_type),
      header_map_(std::move(header_map)),
      stream_(stream) {}

bool CefStreamResourceHandler::Open(CefRefPtr<CefRequest> request,
                                    bool& handle_request,
                                    CefRefPtr<CefCallback> callback) {
  // Everything is available at once.
  handle_request = true;
  return true;
}

bool CefStreamResourceHandler::ProcessRequest(CefRefPtr<CefRequest> request,
                                              CefRefPtr<CefCallback> callback) {
  // The whole body is already available, so the request continues at once.
  if (callback) {
    callback->Continue();
  }
  return true;
}

void CefStreamResourceHandler::GetResponseHeaders(
    CefRefPtr<CefResponse> response,
    int64_t& response_length,
    CefString& redirectUrl) {
  response->SetStatus(status_code_);
  response->SetStatusText(status_text_);
  response->SetMimeType(mime_type_);
  if (!header_map_.empty()) {
    response->SetHeaderMap(header_map_);
  }
  // With -1 the length is unknown, and the body is read until Read returns false.
  response_length = -1;
}

bool CefStreamResourceHandler::Skip(
    int64_t bytes_to_skip,
    int64_t& bytes_skipped,
    CefRefPtr<CefResourceSkipCallback> callback) {
  // The scratch buffer holds at least 1 byte and at most 65536; a skip of 200000 reads chunks of
  // 65536, 65536, 65536 and 3392.
  std::vector<char> buffer(
      static_cast<size_t>(std::clamp<int64_t>(bytes_to_skip, 1, 65536)));
  int64_t skipped = 0;
  while (skipped < bytes_to_skip) {
    const int chunk = static_cast<int>(std::min<int64_t>(
        bytes_to_skip - skipped, static_cast<int64_t>(buffer.size())));
    const int got = ReadFully(stream_, buffer.data(), chunk);
    if (got == 0) {
      break;
    }
    skipped += got;
  }
  // ERR_FAILED when nothing could be skipped.
  bytes_skipped = skipped > 0 ? skipped : -2;
  // A stream that ends early still reports success with the bytes it did skip.
  return skipped > 0;
}

bool CefStreamResourceHandler::Read(
    void* data_out,
    int bytes_to_read,
    int& bytes_read,
    CefRefPtr<CefResourceReadCallback> callback) {
  bytes_read = ReadFully(stream_, data_out, bytes_to_read);
  // Zero bytes, from the end of the stream or a null stream or buffer, ends the response.
  return bytes_read > 0;
}

bool CefStreamResourceHandler::ReadResponse(void* data_out,
                                            int bytes_to_read,
                                            int& bytes_read,
                                            CefRefPtr<CefCallback> callback) {
  bytes_read = ReadFully(stream_, data_out, bytes_to_read);
  return bytes_read > 0;
}

void CefStreamResourceHandler::Cancel() {}
