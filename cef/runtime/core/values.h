// The value classes: CefValue, CefBinaryValue, CefDictionaryValue and
// CefListValue. Containers own their children; getters of complex children
// return the live child, getters of simple values return copies. Setters
// store copies. A missing key or index, or a value of another type, reads
// as an empty value. Not thread safe: hand values between threads, do not
// share them.

#ifndef CEF_RUNTIME_CORE_VALUES_H_
#define CEF_RUNTIME_CORE_VALUES_H_

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "include/cef_values.h"

namespace runtime::core {

// Declared ahead because ValueData holds reference-counted pointers to these classes, and each
// class in turn stores ValueData.
class BinaryValueImpl;
class DictionaryValueImpl;
class ListValueImpl;

// The contents of one value.
struct ValueData {
  // First alternative of the variant, so a default-constructed ValueData holds Null, which is the
  // empty value.
  struct Null {};
  std::variant<Null,
               bool,
               int,
               double,
               std::u16string,
               CefRefPtr<BinaryValueImpl>,
               CefRefPtr<DictionaryValueImpl>,
               CefRefPtr<ListValueImpl>>
      v;

  // Derived from which alternative |v| holds, so the type can never disagree with the stored
  // contents.
  CefValueType type() const;
  // A deep copy.
  ValueData Clone() const;
  // Compares contents rather than identity, so two distinct containers with equal entries compare
  // equal.
  bool Equals(const ValueData& other) const;
};

// A standalone CefValue whose whole state is one ValueData.
class ValueImpl : public CefValue {
 public:
  ValueImpl() = default;
  // Takes |data| by value and moves it in, so a caller that passes an rvalue hands over its
  // children without copying them.
  explicit ValueImpl(ValueData data) : data_(std::move(data)) {}
  // Copying is disabled because the object is reference counted; a duplicate is made through Copy,
  // which yields a new reference-counted object.
  ValueImpl(const ValueImpl&) = delete;
  ValueImpl& operator=(const ValueImpl&) = delete;

  // Read-only access for code that needs the raw contents without building a CefValue.
  const ValueData& data() const { return data_; }

  // Always valid: the object does not depend on any container staying alive.
  bool IsValid() override { return true; }
  // A ValueImpl is never reported as owned, since no field of this class records an owner.
  bool IsOwned() override { return false; }
  // Declared out of line because ValueImpl has no read-only flag of its own to report.
  bool IsReadOnly() override;
  bool IsSame(CefRefPtr<CefValue> that) override;
  bool IsEqual(CefRefPtr<CefValue> that) override;
  CefRefPtr<CefValue> Copy() override;
  CefValueType GetType() override { return data_.type(); }
  bool GetBool() override;
  int GetInt() override;
  double GetDouble() override;
  CefString GetString() override;
  CefRefPtr<CefBinaryValue> GetBinary() override;
  CefRefPtr<CefDictionaryValue> GetDictionary() override;
  CefRefPtr<CefListValue> GetList() override;
  bool SetNull() override;
  bool SetBool(bool value) override;
  bool SetInt(int value) override;
  bool SetDouble(double value) override;
  bool SetString(const CefString& value) override;
  bool SetBinary(CefRefPtr<CefBinaryValue> value) override;
  bool SetDictionary(CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(CefRefPtr<CefListValue> value) override;

 private:
  // Private, so the object is destroyed only when the reference count from IMPLEMENT_REFCOUNTING
  // falls to zero, never by delete or on the stack.
  ~ValueImpl() override = default;

  ValueData data_;

  IMPLEMENT_REFCOUNTING(ValueImpl);
};

// An immutable byte buffer exposed as CefBinaryValue.
class BinaryValueImpl : public CefBinaryValue {
 public:
  // Takes over the vector by moving it; the bytes are fixed from here on.
  explicit BinaryValueImpl(std::vector<uint8_t> data)
      : data_(std::move(data)) {}
  BinaryValueImpl(const BinaryValueImpl&) = delete;
  BinaryValueImpl& operator=(const BinaryValueImpl&) = delete;

  // Direct read access to the bytes, without the offset and size checks of GetData.
  const std::vector<uint8_t>& bytes() const { return data_; }
  // The only way the owned flag changes; IsOwned simply reports what was last set here.
  void set_owned(bool owned) { owned_ = owned; }

  bool IsValid() override { return true; }
  bool IsOwned() override { return owned_; }
  bool IsSame(CefRefPtr<CefBinaryValue> that) override;
  bool IsEqual(CefRefPtr<CefBinaryValue> that) override;
  CefRefPtr<CefBinaryValue> Copy() override;
  const void* GetRawData() override;
  // Always the full buffer length; zero is a legal size for an empty buffer.
  size_t GetSize() override { return data_.size(); }
  size_t GetData(void* buffer, size_t buffer_size, size_t data_offset) override;

 private:
  ~BinaryValueImpl() override = default;

  // Const, so the buffer cannot be resized or rewritten after construction, and a pointer into it
  // stays valid for the life of the object.
  const std::vector<uint8_t> data_;
  // False until set_owned is called.
  bool owned_ = false;

  IMPLEMENT_REFCOUNTING(BinaryValueImpl);
};

// A string-keyed container of ValueData, with read-only and owned flags.
class DictionaryValueImpl : public CefDictionaryValue {
 public:
  DictionaryValueImpl() = default;
  DictionaryValueImpl(const DictionaryValueImpl&) = delete;
  DictionaryValueImpl& operator=(const DictionaryValueImpl&) = delete;

  // Makes this dictionary and everything in it read-only.
  void SetReadOnly();
  // Only flips the flag that IsOwned returns.
  void set_owned(bool owned) { owned_ = owned; }
  // Exposes the stored entries without copying them; callers cannot modify them through this
  // reference.
  const std::map<std::string, ValueData>& entries() const { return entries_; }
  // Stores |data| (taken over) under |key|; false when read-only.
  bool Put(const std::string& key, ValueData data);

  bool IsValid() override { return true; }
  bool IsOwned() override { return owned_; }
  bool IsReadOnly() override { return read_only_; }
  bool IsSame(CefRefPtr<CefDictionaryValue> that) override;
  bool IsEqual(CefRefPtr<CefDictionaryValue> that) override;
  CefRefPtr<CefDictionaryValue> Copy(bool exclude_empty_children) override;
  size_t GetSize() override { return entries_.size(); }
  bool Clear() override;
  bool HasKey(const CefString& key) override;
  bool GetKeys(KeyList& keys) override;
  bool Remove(const CefString& key) override;
  CefValueType GetType(const CefString& key) override;
  CefRefPtr<CefValue> GetValue(const CefString& key) override;
  bool GetBool(const CefString& key) override;
  int GetInt(const CefString& key) override;
  double GetDouble(const CefString& key) override;
  CefString GetString(const CefString& key) override;
  CefRefPtr<CefBinaryValue> GetBinary(const CefString& key) override;
  CefRefPtr<CefDictionaryValue> GetDictionary(const CefString& key) override;
  CefRefPtr<CefListValue> GetList(const CefString& key) override;
  bool SetValue(const CefString& key, CefRefPtr<CefValue> value) override;
  bool SetNull(const CefString& key) override;
  bool SetBool(const CefString& key, bool value) override;
  bool SetInt(const CefString& key, int value) override;
  bool SetDouble(const CefString& key, double value) override;
  bool SetString(const CefString& key, const CefString& value) override;
  bool SetBinary(const CefString& key,
                 CefRefPtr<CefBinaryValue> value) override;
  bool SetDictionary(const CefString& key,
                     CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(const CefString& key, CefRefPtr<CefListValue> value) override;

 private:
  ~DictionaryValueImpl() override = default;

  // Shared lookup for the getters; the returned pointer is into |entries_| and becomes invalid
  // once that key is erased or the map is cleared.
  const ValueData* Find(const CefString& key) const;

  // A std::map, so each key appears at most once, setting an existing key replaces its value, and
  // iteration runs in sorted key order.
  std::map<std::string, ValueData> entries_;
  // Starts writable; once set, it is cleared by nothing in this class's interface.
  bool read_only_ = false;
  bool owned_ = false;

  IMPLEMENT_REFCOUNTING(DictionaryValueImpl);
};

// An index-addressed container of ValueData, with the same read-only and owned flags as the
// dictionary.
class ListValueImpl : public CefListValue {
 public:
  ListValueImpl() = default;
  ListValueImpl(const ListValueImpl&) = delete;
  ListValueImpl& operator=(const ListValueImpl&) = delete;

  // Makes this list and everything in it read-only.
  void SetReadOnly();
  // Only flips the flag that IsOwned returns.
  void set_owned(bool owned) { owned_ = owned; }
  // Exposes the stored items without copying them.
  const std::vector<ValueData>& items() const { return items_; }
  // Stores |data| (taken over) at |index|, growing the list; false when
  // read-only.
  bool Put(size_t index, ValueData data);

  bool IsValid() override { return true; }
  bool IsOwned() override { return owned_; }
  bool IsReadOnly() override { return read_only_; }
  bool IsSame(CefRefPtr<CefListValue> that) override;
  bool IsEqual(CefRefPtr<CefListValue> that) override;
  CefRefPtr<CefListValue> Copy() override;
  bool SetSize(size_t size) override;
  size_t GetSize() override { return items_.size(); }
  bool Clear() override;
  bool Remove(size_t index) override;
  CefValueType GetType(size_t index) override;
  CefRefPtr<CefValue> GetValue(size_t index) override;
  bool GetBool(size_t index) override;
  int GetInt(size_t index) override;
  double GetDouble(size_t index) override;
  CefString GetString(size_t index) override;
  CefRefPtr<CefBinaryValue> GetBinary(size_t index) override;
  CefRefPtr<CefDictionaryValue> GetDictionary(size_t index) override;
  CefRefPtr<CefListValue> GetList(size_t index) override;
  bool SetValue(size_t index, CefRefPtr<CefValue> value) override;
  bool SetNull(size_t index) override;
  bool SetBool(size_t index, bool value) override;
  bool SetInt(size_t index, int value) override;
  bool SetDouble(size_t index, double value) override;
  bool SetString(size_t index, const CefString& value) override;
  bool SetBinary(size_t index, CefRefPtr<CefBinaryValue> value) override;
  bool SetDictionary(size_t index,
                     CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(size_t index, CefRefPtr<CefListValue> value) override;

 private:
  ~ListValueImpl() override = default;

  // Shared lookup for the getters by position.
  const ValueData* At(size_t index) const;

  // A vector, so valid indexes are always 0 through size minus one, with no gaps between them.
  std::vector<ValueData> items_;
  bool read_only_ = false;
  bool owned_ = false;

  IMPLEMENT_REFCOUNTING(ListValueImpl);
};

// The contents of any value object (a copy for simple values, a deep copy
// for containers); Null for null.
ValueData DataFromValue(CefRefPtr<CefValue> value);
// Companion of DataFromValue for a bare binary value; it builds the ValueData that a setter
// stores.
ValueData DataFromBinary(CefRefPtr<CefBinaryValue> value);
// Companion of DataFromValue for a bare dictionary, producing the data that a setter will store.
ValueData DataFromDictionary(CefRefPtr<CefDictionaryValue> value);
// Companion of DataFromValue for a bare list, producing the data that a setter will store.
ValueData DataFromList(CefRefPtr<CefListValue> value);

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_VALUES_H_
