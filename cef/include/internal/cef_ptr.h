// Smart-pointer aliases of the CEF API.

#ifndef CEF_INCLUDE_INTERNAL_CEF_PTR_H_
#define CEF_INCLUDE_INTERNAL_CEF_PTR_H_

#include <memory>

#include "include/base/cef_scoped_refptr.h"

// A reference to a reference-counted CEF object.
template <class T>
using CefRefPtr = scoped_refptr<T>;

// An owned, not reference-counted object.
template <class T, class D = std::default_delete<T>>
using CefOwnPtr = std::unique_ptr<T, D>;

// A pointer that is valid only for the duration of the call it is passed to.
template <class T>
using CefRawPtr = T*;

#endif  // CEF_INCLUDE_INTERNAL_CEF_PTR_H_
