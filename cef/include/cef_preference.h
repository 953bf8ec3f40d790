// Preference registration and access.

#ifndef CEF_INCLUDE_CEF_PREFERENCE_H_
#define CEF_INCLUDE_CEF_PREFERENCE_H_

#include "include/cef_base.h"
#include "include/cef_values.h"

// Registers custom preferences; valid only during OnRegisterCustomPreferences.
class CefPreferenceRegistrar : public CefBaseScoped {
 public:
  virtual bool AddPreference(const CefString& name,
                             CefRefPtr<CefValue> default_value) = 0;
};

#endif  // CEF_INCLUDE_CEF_PREFERENCE_H_
