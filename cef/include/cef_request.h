// A web request with its post data.

#ifndef CEF_INCLUDE_CEF_REQUEST_H_
#define CEF_INCLUDE_CEF_REQUEST_H_

#include <map>
#include <vector>

#include "include/cef_base.h"

// Forward declarations let CefRequest name CefPostData and CefPostDataElement before their
// definitions later in this header.
class CefPostData;
class CefPostDataElement;

class CefRequest : public virtual CefBaseRefCounted {
 public:
  // A multimap, so one header name may carry several values.
  typedef std::multimap<CefString, CefString> HeaderMap;
  typedef cef_referrer_policy_t ReferrerPolicy;
  typedef cef_resource_type_t ResourceType;
  typedef cef_transition_type_t TransitionType;

  // A new, empty request (method "GET").
  static CefRefPtr<CefRequest> Create();

  virtual bool IsReadOnly() = 0;

  virtual CefString GetURL() = 0;
  virtual void SetURL(const CefString& url) = 0;

  // "GET" when no post data is set, "POST" when it is, unless set here.
  virtual CefString GetMethod() = 0;
  // An explicit method set here takes the place of the GET/POST choice described above.
  virtual void SetMethod(const CefString& method) = 0;

  virtual void SetReferrer(const CefString& referrer_url,
                           ReferrerPolicy policy) = 0;
  virtual CefString GetReferrerURL() = 0;
  virtual ReferrerPolicy GetReferrerPolicy() = 0;

  virtual CefRefPtr<CefPostData> GetPostData() = 0;
  virtual void SetPostData(CefRefPtr<CefPostData> postData) = 0;

  virtual void GetHeaderMap(HeaderMap& headerMap) = 0;
  virtual void SetHeaderMap(const HeaderMap& headerMap) = 0;

  // Header lookups by name ignore case.
  virtual CefString GetHeaderByName(const CefString& name) = 0;
  virtual void SetHeaderByName(const CefString& name,
                               const CefString& value,
                               bool overwrite) = 0;

  // Sets the URL, method, post data and headers in one call. These are the same fields that
  // SetURL, SetMethod, SetPostData and SetHeaderMap set one at a time.
  virtual void Set(const CefString& url,
                   const CefString& method,
                   CefRefPtr<CefPostData> postData,
                   const HeaderMap& headerMap) = 0;

  // cef_urlrequest_flags_t values.
  virtual int GetFlags() = 0;
  // Takes cef_urlrequest_flags_t values combined into a single int.
  virtual void SetFlags(int flags) = 0;

  virtual CefString GetFirstPartyForCookies() = 0;
  virtual void SetFirstPartyForCookies(const CefString& url) = 0;

  virtual ResourceType GetResourceType() = 0;
  virtual TransitionType GetTransitionType() = 0;

  // A unique id of the request in the browser process; 0 when not yet sent.
  virtual uint64_t GetIdentifier() = 0;
};

// Post data is an ordered collection of CefPostDataElement objects.
class CefPostData : public virtual CefBaseRefCounted {
 public:
  // Holds reference-counted pointers, so the elements handed out are shared with the post data.
  typedef std::vector<CefRefPtr<CefPostDataElement>> ElementVector;

  static CefRefPtr<CefPostData> Create();

  virtual bool IsReadOnly() = 0;
  virtual bool HasExcludedElements() = 0;
  virtual size_t GetElementCount() = 0;
  // Fills the caller's vector; GetElementCount gives the number of elements it will hold.
  virtual void GetElements(ElementVector& elements) = 0;
  virtual bool RemoveElement(CefRefPtr<CefPostDataElement> element) = 0;
  virtual bool AddElement(CefRefPtr<CefPostDataElement> element) = 0;
  virtual void RemoveElements() = 0;
};

// Each element holds one kind of content: nothing, a file name, or a byte buffer. SetToEmpty,
// SetToFile and SetToBytes choose it, and GetType reports which one is set.
class CefPostDataElement : public virtual CefBaseRefCounted {
 public:
  typedef cef_postdataelement_type_t Type;

  static CefRefPtr<CefPostDataElement> Create();

  virtual bool IsReadOnly() = 0;
  virtual void SetToEmpty() = 0;
  virtual void SetToFile(const CefString& fileName) = 0;
  virtual void SetToBytes(size_t size, const void* bytes) = 0;
  virtual Type GetType() = 0;
  virtual CefString GetFile() = 0;
  virtual size_t GetBytesCount() = 0;
  // Call GetBytesCount first to size |bytes|, then pass that size as |size|.
  virtual size_t GetBytes(size_t size, void* bytes) = 0;
};

#endif  // CEF_INCLUDE_CEF_REQUEST_H_
