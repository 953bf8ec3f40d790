// CefRequest, CefPostData, CefPostDataElement and CefResponse. Each object
// may be used from several threads.

#include "runtime/core/request.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "include/cef_response.h"

namespace runtime::core {

namespace {

// Compares byte by byte, folding only ASCII A-Z to lower case, so non-ASCII bytes must match
// exactly. Strings of different length never match.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

// Shared counter for request identifiers. The first RequestImpl gets 1 and each later one gets the
// next value, across all threads.
std::atomic<uint64_t> g_next_request_id{1};

// One piece of a POST body: empty, a file name, or raw bytes. Setting one kind clears the other
// kind's storage, so only the data matching type_ is ever held.
class PostDataElementImpl : public CefPostDataElement {
 public:
  PostDataElementImpl() = default;
  PostDataElementImpl(const PostDataElementImpl&) = delete;
  PostDataElementImpl& operator=(const PostDataElementImpl&) = delete;

  bool IsReadOnly() override { return read_only_; }
  // Called from PostDataImpl::MarkReadOnly; nothing clears the flag again.
  void MarkReadOnly() { read_only_ = true; }
  void SetToEmpty() override {
    // Setters return quietly once read_only_ is set. The atomic flag is checked before the lock is
    // taken.
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    type_ = PDE_TYPE_EMPTY;
    bytes_.clear();
    file_.clear();
  }
  void SetToFile(const CefString& fileName) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    type_ = PDE_TYPE_FILE;
    bytes_.clear();
    file_ = fileName;
  }
  void SetToBytes(size_t size, const void* bytes) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    type_ = PDE_TYPE_BYTES;
    const auto* data = static_cast<const uint8_t*>(bytes);
    // A null bytes pointer stores nothing but still sets the type. For example, SetToBytes(10,
    // nullptr) gives type PDE_TYPE_BYTES with a count of 0.
    bytes_.assign(data, data + (data ? size : 0));
    file_.clear();
  }
  Type GetType() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return type_;
  }
  CefString GetFile() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_;
  }
  size_t GetBytesCount() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
  }
  size_t GetBytes(size_t size, void* bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Copies the smaller of the caller's size and the stored size. For example, a 4-byte buffer
    // against 10 stored bytes gets the first 4, while a null buffer copies nothing and returns 0.
    const size_t count = std::min(size, bytes_.size());
    if (bytes && count > 0) {
      std::memcpy(bytes, bytes_.data(), count);
    }
    return bytes ? count : 0;
  }

 private:
  std::mutex mutex_;
  Type type_ = PDE_TYPE_EMPTY;
  std::vector<uint8_t> bytes_;
  CefString file_;

  // Atomic so IsReadOnly and the setters' early checks can read it without mutex_.
  std::atomic<bool> read_only_{false};

  IMPLEMENT_REFCOUNTING(PostDataElementImpl);
};

// Ordered list of body elements, compared by pointer identity. Once read-only, it refuses
// additions and removals.
class PostDataImpl : public CefPostData {
 public:
  PostDataImpl() = default;
  PostDataImpl(const PostDataImpl&) = delete;
  PostDataImpl& operator=(const PostDataImpl&) = delete;

  bool IsReadOnly() override { return read_only_; }
  // Sets this object's flag first, then marks every element that is a PostDataElementImpl.
  // Elements of other classes keep their own state, and any other holder of a marked element sees
  // the change.
  void MarkReadOnly() {
    read_only_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& element : elements_) {
      if (auto* e = dynamic_cast<PostDataElementImpl*>(element.get())) {
        e->MarkReadOnly();
      }
    }
  }
  // Always reports false; this class never drops elements on its own.
  bool HasExcludedElements() override { return false; }
  size_t GetElementCount() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return elements_.size();
  }
  void GetElements(ElementVector& elements) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the caller's vector with a copy of the pointer list; the elements themselves are
    // shared, not duplicated.
    elements = elements_;
  }
  bool RemoveElement(CefRefPtr<CefPostDataElement> element) override {
    if (read_only_) {
      return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = elements_.begin(); it != elements_.end(); ++it) {
      // Matches by pointer only, so an element with equal content but a different identity is not
      // removed.
      if (it->get() == element.get()) {
        elements_.erase(it);
        return true;
      }
    }
    return false;
  }
  bool AddElement(CefRefPtr<CefPostDataElement> element) override {
    if (read_only_) {
      return false;
    }
    // Rejects null and any element already present, so each element pointer appears at most once
    // in the list.
    if (!element) {
      return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& existing : elements_) {
      if (existing.get() == element.get()) {
        return false;
      }
    }
    elements_.push_back(element);
    return true;
  }
  void RemoveElements() override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    elements_.clear();
  }

 private:
  std::mutex mutex_;
  ElementVector elements_;

  std::atomic<bool> read_only_{false};

  IMPLEMENT_REFCOUNTING(PostDataImpl);
};

// Mutable request whose fields are all guarded by one mutex. The identifier is fixed at
// construction and read without locking.
class RequestImpl : public CefRequest {
 public:
  RequestImpl() = default;
  RequestImpl(const RequestImpl&) = delete;
  RequestImpl& operator=(const RequestImpl&) = delete;

  bool IsReadOnly() override { return read_only_; }
  // Also freezes the attached post data, and through it that post data's elements, when it is a
  // PostDataImpl. Post data of another class is left alone.
  void MarkReadOnly() {
    read_only_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto* post_data = dynamic_cast<PostDataImpl*>(post_data_.get())) {
      post_data->MarkReadOnly();
    }
  }
  // Reached through SetRequestKind. It does not check read_only_, so it still works after the
  // request is frozen.
  void SetKind(ResourceType resource_type, TransitionType transition_type) {
    std::lock_guard<std::mutex> lock(mutex_);
    resource_type_ = resource_type;
    transition_type_ = transition_type;
  }
  CefString GetURL() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return url_;
  }
  void SetURL(const CefString& url) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    url_ = url;
  }
  CefString GetMethod() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return method_;
  }
  void SetMethod(const CefString& method) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    method_ = method;
  }
  void SetReferrer(const CefString& referrer_url,
                   ReferrerPolicy policy) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    referrer_url_ = referrer_url;
    referrer_policy_ = policy;
  }
  CefString GetReferrerURL() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return referrer_url_;
  }
  ReferrerPolicy GetReferrerPolicy() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return referrer_policy_;
  }
  CefRefPtr<CefPostData> GetPostData() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return post_data_;
  }
  void SetPostData(CefRefPtr<CefPostData> postData) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Non-null post data on a GET request turns the method into POST.
    SetPostDataLocked(postData);
  }
  void GetHeaderMap(HeaderMap& headerMap) override {
    std::lock_guard<std::mutex> lock(mutex_);
    headerMap = headers_;
  }
  void SetHeaderMap(const HeaderMap& headerMap) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    headers_ = headerMap;
  }
  // Returns the first header whose name matches ignoring ASCII case, or an empty string when none
  // does.
  CefString GetHeaderByName(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return FindHeader(headers_, name);
  }
  void SetHeaderByName(const CefString& name,
                       const CefString& value,
                       bool overwrite) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    SetHeader(headers_, name, value, overwrite);
  }
  void Set(const CefString& url,
           const CefString& method,
           CefRefPtr<CefPostData> postData,
           const HeaderMap& headerMap) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    url_ = url;
    method_ = method;
    // method_ is assigned before the post data, so a GET passed here together with a body still
    // ends up as POST.
    SetPostDataLocked(postData);
    headers_ = headerMap;
  }
  int GetFlags() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return flags_;
  }
  void SetFlags(int flags) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    flags_ = flags;
  }
  CefString GetFirstPartyForCookies() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_party_;
  }
  void SetFirstPartyForCookies(const CefString& url) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    first_party_ = url;
  }
  ResourceType GetResourceType() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return resource_type_;
  }
  TransitionType GetTransitionType() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return transition_type_;
  }
  // Read without the lock because identifier_ is const.
  uint64_t GetIdentifier() override { return identifier_; }

 private:
  // Caller must hold mutex_. Only the exact upper-case GET is switched: GET plus data becomes
  // POST, while get or PUT plus data stay as given. Clearing the post data later does not switch
  // the method back.
  void SetPostDataLocked(CefRefPtr<CefPostData> post_data) {
    post_data_ = post_data;
    if (post_data_ && method_ == CefString("GET")) {
      method_ = "POST";
    }
  }

  std::mutex mutex_;
  CefString url_;
  CefString method_ = "GET";
  CefString referrer_url_;
  ReferrerPolicy referrer_policy_ = REFERRER_POLICY_DEFAULT;
  CefRefPtr<CefPostData> post_data_;
  HeaderMap headers_;
  int flags_ = UR_FLAG_NONE;
  CefString first_party_;
  ResourceType resource_type_ = RT_SUB_RESOURCE;
  TransitionType transition_type_ = TT_EXPLICIT;
  // Taken once per object at construction. The post-increment leaves the counter holding the next
  // unused value.
  const uint64_t identifier_ = g_next_request_id++;

  std::atomic<bool> read_only_{false};

  IMPLEMENT_REFCOUNTING(RequestImpl);
};

// Same pattern as RequestImpl: each field is under mutex_ and setters are ignored once read-only,
// with no nested objects to pass the flag to.
class ResponseImpl : public CefResponse {
 public:
  ResponseImpl() = default;
  ResponseImpl(const ResponseImpl&) = delete;
  ResponseImpl& operator=(const ResponseImpl&) = delete;

  bool IsReadOnly() override { return read_only_; }
  void MarkReadOnly() { read_only_ = true; }
  cef_errorcode_t GetError() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }
  void SetError(cef_errorcode_t error) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = error;
  }
  int GetStatus() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
  }
  void SetStatus(int status) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
  }
  CefString GetStatusText() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_text_;
  }
  void SetStatusText(const CefString& statusText) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    status_text_ = statusText;
  }
  CefString GetMimeType() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return mime_type_;
  }
  void SetMimeType(const CefString& mimeType) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    mime_type_ = mimeType;
  }
  CefString GetCharset() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return charset_;
  }
  void SetCharset(const CefString& charset) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    charset_ = charset;
  }
  CefString GetHeaderByName(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return FindHeader(headers_, name);
  }
  void SetHeaderByName(const CefString& name,
                       const CefString& value,
                       bool overwrite) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    SetHeader(headers_, name, value, overwrite);
  }
  void GetHeaderMap(HeaderMap& headerMap) override {
    std::lock_guard<std::mutex> lock(mutex_);
    headerMap = headers_;
  }
  void SetHeaderMap(const HeaderMap& headerMap) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    headers_ = headerMap;
  }
  CefString GetURL() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return url_;
  }
  void SetURL(const CefString& url) override {
    if (read_only_) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    url_ = url;
  }

 private:
  std::mutex mutex_;
  cef_errorcode_t error_ = ERR_NONE;
  // Stays 0 until a caller sets a status.
  int status_ = 0;
  CefString status_text_;
  CefString mime_type_;
  CefString charset_;
  HeaderMap headers_;
  CefString url_;

  std::atomic<bool> read_only_{false};

  IMPLEMENT_REFCOUNTING(ResponseImpl);
};

}  // namespace

// Does nothing when the request is null or is not a RequestImpl, since dynamic_cast yields null in
// both cases.
void SetRequestKind(CefRefPtr<CefRequest> request,
                    cef_resource_type_t resource_type,
                    cef_transition_type_t transition_type) {
  if (auto* impl = dynamic_cast<RequestImpl*>(request.get())) {
    impl->SetKind(resource_type, transition_type);
  }
}

// Freezes the request together with its post data and elements. Requests of other classes are
// ignored.
void MarkReadOnly(CefRefPtr<CefRequest> request) {
  if (auto* impl = dynamic_cast<RequestImpl*>(request.get())) {
    impl->MarkReadOnly();
  }
}

void MarkReadOnly(CefRefPtr<CefResponse> response) {
  if (auto* impl = dynamic_cast<ResponseImpl*>(response.get())) {
    impl->MarkReadOnly();
  }
}

// Scans the whole map, converting each key to a std::string. When several keys match in different
// cases, the one first in map order wins.
CefString FindHeader(const HeaderMap& map, const CefString& name) {
  const std::string wanted = name.ToString();
  for (const auto& [key, value] : map) {
    if (EqualsIgnoreCase(key.ToString(), wanted)) {
      return value;
    }
  }
  return CefString();
}

// With overwrite false, an existing match in any case leaves the map unchanged. With overwrite
// true, every match is erased before the new pair is added under the caller's spelling: replacing
// Content-Type: a with content-type: b leaves a single content-type entry.
void SetHeader(HeaderMap& map,
               const CefString& name,
               const CefString& value,
               bool overwrite) {
  const std::string wanted = name.ToString();
  for (auto it = map.begin(); it != map.end();) {
    if (!EqualsIgnoreCase(it->first.ToString(), wanted)) {
      ++it;
      continue;
    }
    if (!overwrite) {
      return;
    }
    // erase returns the following iterator, which keeps the loop valid while several matches are
    // removed.
    it = map.erase(it);
  }
  // Reached only when no match existed or every match was erased, so in both cases the new header
  // is added.
  map.emplace(name, value);
}

}  // namespace runtime::core

// Each factory returns a fresh object that is not read-only; that flag is set only through
// MarkReadOnly.
CefRefPtr<CefRequest> CefRequest::Create() {
  return new runtime::core::RequestImpl();
}

CefRefPtr<CefPostData> CefPostData::Create() {
  return new runtime::core::PostDataImpl();
}

CefRefPtr<CefPostDataElement> CefPostDataElement::Create() {
  return new runtime::core::PostDataElementImpl();
}

CefRefPtr<CefResponse> CefResponse::Create() {
  return new runtime::core::ResponseImpl();
}
