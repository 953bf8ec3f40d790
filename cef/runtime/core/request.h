// Header map helpers shared by CefRequest and CefResponse, and what only the
// runtime sets on them.

#ifndef CEF_RUNTIME_CORE_REQUEST_H_
#define CEF_RUNTIME_CORE_REQUEST_H_

#include <map>

#include "include/cef_request.h"
#include "include/cef_response.h"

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

// What the request loads and how its navigation came about, known only to
// the runtime: set before the request reaches the program.
void SetRequestKind(CefRefPtr<CefRequest> request,
                    cef_resource_type_t resource_type,
                    cef_transition_type_t transition_type);

// From now on the object (with a request's post data) cannot be changed:
// setters do nothing and IsReadOnly is true. CEF hands such objects to
// callbacks that must not change them.
void MarkReadOnly(CefRefPtr<CefRequest> request);
void MarkReadOnly(CefRefPtr<CefResponse> response);

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_REQUEST_H_
