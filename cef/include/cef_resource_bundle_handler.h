// Supplies localized strings and binary resources.

#ifndef CEF_INCLUDE_CEF_RESOURCE_BUNDLE_HANDLER_H_
#define CEF_INCLUDE_CEF_RESOURCE_BUNDLE_HANDLER_H_

#include "include/cef_base.h"

// Every lookup is by numeric id and answers through out-parameters plus a bool result.
class CefResourceBundleHandler : public virtual CefBaseRefCounted {
 public:
  typedef cef_scale_factor_t ScaleFactor;

  virtual bool GetLocalizedString(int string_id, CefString& string) = 0;
  // |data| and |data_size| are set by reference. GetDataResourceForScale is the same lookup for
  // one ScaleFactor.
  virtual bool GetDataResource(int resource_id,
                               void*& data,
                               size_t& data_size) = 0;
  virtual bool GetDataResourceForScale(int resource_id,
                                       ScaleFactor scale_factor,
                                       void*& data,
                                       size_t& data_size) = 0;
};

#endif  // CEF_INCLUDE_CEF_RESOURCE_BUNDLE_HANDLER_H_
