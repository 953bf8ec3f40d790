// Header map helpers shared by CefRequest and CefResponse.

#ifndef CEF_RUNTIME_CORE_REQUEST_H_
#define CEF_RUNTIME_CORE_REQUEST_H_

#include <map>

#include "include/cef_request.h"

namespace runtime::core {

using HeaderMap = std::multimap<CefString, CefString>;

// The first value of header |name| (any case); empty when absent.
CefString FindHeader(const HeaderMap& map, const CefString& name);

// Sets header |name|: replaces every value of it (any case) with |overwrite|,
// adds it when absent, and otherwise leaves the map alone.
void SetHeader(HeaderMap& map,
               const CefString& name,
               const CefString& value,
               bool overwrite);

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_REQUEST_H_
