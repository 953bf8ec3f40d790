// Custom scheme registration.

#ifndef CEF_INCLUDE_CEF_SCHEME_H_
#define CEF_INCLUDE_CEF_SCHEME_H_

#include "include/cef_base.h"

// Registers custom schemes; valid only during OnRegisterCustomSchemes.
class CefSchemeRegistrar : public CefBaseScoped {
 public:
  // |options| is a set of cef_scheme_options_t flags.
  virtual bool AddCustomScheme(const CefString& scheme_name, int options) = 0;
};

#endif  // CEF_INCLUDE_CEF_SCHEME_H_
