#ifndef CEF_RUNTIME_ENGINE_NET_ERRORS_H_
#define CEF_RUNTIME_ENGINE_NET_ERRORS_H_

#include <string>
#include <string_view>

namespace runtime::engine {

// Chromium's network error text ("net::ERR_NAME_NOT_RESOLVED", also without
// the "net::" prefix) to its error code, which is CEF's cef_errorcode_t
// value. An empty text is 0 (no error); an unknown one is ERR_FAILED (-2).
int NetErrorCodeFromText(std::string_view text);

// The DevTools protocol's Network.ErrorReason that comes nearest to a CEF
// error code, for failing an intercepted request.
std::string FetchErrorReasonForCode(int code);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_NET_ERRORS_H_
