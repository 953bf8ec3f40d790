// SSL information of a response.

#ifndef CEF_INCLUDE_CEF_SSL_INFO_H_
#define CEF_INCLUDE_CEF_SSL_INFO_H_

#include "include/cef_base.h"

class CefSSLInfo : public virtual CefBaseRefCounted {
 public:
  // A set of cef_cert_status_t flags.
  virtual cef_cert_status_t GetCertStatus() = 0;
};

#endif  // CEF_INCLUDE_CEF_SSL_INFO_H_
