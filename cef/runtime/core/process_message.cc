// CefProcessMessage: a name and an argument list.

#include "include/cef_process_message.h"

#include "runtime/core/values.h"

namespace {

// Pairs a fixed name with an argument list held by reference count. IsValid always returns true,
// and there is no shared memory region.
class ProcessMessageImpl : public CefProcessMessage {
 public:
  ProcessMessageImpl(const CefString& name,
                     CefRefPtr<runtime::core::ListValueImpl> arguments)
      : name_(name), arguments_(std::move(arguments)) {}
  ProcessMessageImpl(const ProcessMessageImpl&) = delete;
  ProcessMessageImpl& operator=(const ProcessMessageImpl&) = delete;

  bool IsValid() override { return true; }
  // Read-only status belongs to the argument list, so it changes only when that list is marked
  // read-only.
  bool IsReadOnly() override { return arguments_->IsReadOnly(); }
  CefRefPtr<CefProcessMessage> Copy() override {
    // Copies the argument list through its own Copy, then casts the result back. This relies on
    // that Copy returning a ListValueImpl; the name is copied as a value.
    CefRefPtr<CefListValue> copy = arguments_->Copy();
    return new ProcessMessageImpl(
        name_, static_cast<runtime::core::ListValueImpl*>(copy.get()));
  }
  CefString GetName() override { return name_; }
  // Returns the stored list itself, so edits made through it change this message.
  CefRefPtr<CefListValue> GetArgumentList() override { return arguments_; }
  CefRefPtr<CefSharedMemoryRegion> GetSharedMemoryRegion() override {
    return nullptr;
  }

 private:
  const CefString name_;
  const CefRefPtr<runtime::core::ListValueImpl> arguments_;

  IMPLEMENT_REFCOUNTING(ProcessMessageImpl);
};

}  // namespace

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  // Each new message gets a freshly constructed argument list that no other message shares.
  return new ProcessMessageImpl(name, new runtime::core::ListValueImpl());
}
