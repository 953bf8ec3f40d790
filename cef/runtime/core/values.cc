/*
 * Implements the CEF value interfaces over ValueData, a variant whose alternative index selects
 * the CefValueType. Dictionaries and lists hold ValueData by value, while nested binaries,
 * dictionaries and lists live in reference-counted impl objects that Adopt marks owned when
 * stored; SetReadOnly pushes the read-only flag down through them. Setters taking a container
 * deep-copy it through Clone first, so the caller's object and the stored one share no children.
 * Scalar getters fall back to a default on a missing slot or another type, while container getters
 * hand out the stored object itself.
 */
#include "runtime/core/values.h"

#include <cstring>

namespace runtime::core {

namespace {

// A list never grows past this many entries through an index.
constexpr size_t kMaxListSize = 1 << 24;

// Yields null both for a missing slot and for a different alternative, which lets each As*
// accessor share one fallback path.
template <typename T>
const T* Get(const ValueData* data) {
  return data ? std::get_if<T>(&data->v) : nullptr;
}

bool AsBool(const ValueData* data) {
  const bool* value = Get<bool>(data);
  return value ? *value : false;
}

int AsInt(const ValueData* data) {
  const int* value = Get<int>(data);
  return value ? *value : 0;
}

// An int widens so a value set with SetInt reads back through GetDouble; AsInt does not narrow a
// double and returns 0 instead.
double AsDouble(const ValueData* data) {
  if (const double* value = Get<double>(data)) {
    return *value;
  }
  if (const int* value = Get<int>(data)) {
    return *value;
  }
  return 0.0;
}

CefString AsString(const ValueData* data) {
  const std::u16string* value = Get<std::u16string>(data);
  return value ? CefString(*value) : CefString();
}

// Returns the stored object itself, so writes through the returned pointer change the entry inside
// its container.
CefRefPtr<CefBinaryValue> AsBinary(const ValueData* data) {
  const auto* value = Get<CefRefPtr<BinaryValueImpl>>(data);
  return value ? CefRefPtr<CefBinaryValue>(*value) : nullptr;
}

CefRefPtr<CefDictionaryValue> AsDictionary(const ValueData* data) {
  const auto* value = Get<CefRefPtr<DictionaryValueImpl>>(data);
  return value ? CefRefPtr<CefDictionaryValue>(*value) : nullptr;
}

CefRefPtr<CefListValue> AsList(const ValueData* data) {
  const auto* value = Get<CefRefPtr<ListValueImpl>>(data);
  return value ? CefRefPtr<CefListValue>(*value) : nullptr;
}

ValueData Make(bool value) {
  return ValueData{value};
}
ValueData Make(int value) {
  return ValueData{value};
}
ValueData Make(double value) {
  return ValueData{value};
}
ValueData Make(const CefString& value) {
  return ValueData{value.ToString16()};
}

// Marks containers stored inside another as owned by it.
void Adopt(ValueData& data, bool read_only) {
  if (auto* binary = std::get_if<CefRefPtr<BinaryValueImpl>>(&data.v)) {
    (*binary)->set_owned(true);
  } else if (auto* dict =
                 std::get_if<CefRefPtr<DictionaryValueImpl>>(&data.v)) {
    (*dict)->set_owned(true);
    // Put passes false, so storing into a writable container leaves a child's writability alone;
    // only SetReadOnly passes true, which recurses through each nested container's own
    // SetReadOnly.
    if (read_only) {
      (*dict)->SetReadOnly();
    }
  } else if (auto* list = std::get_if<CefRefPtr<ListValueImpl>>(&data.v)) {
    (*list)->set_owned(true);
    if (read_only) {
      (*list)->SetReadOnly();
    }
  }
}

// Only dictionaries and lists count; an empty binary or an empty string is never treated as an
// empty container.
bool IsEmptyContainer(const ValueData& data) {
  if (const auto* dict = std::get_if<CefRefPtr<DictionaryValueImpl>>(&data.v)) {
    return (*dict)->entries().empty();
  }
  if (const auto* list = std::get_if<CefRefPtr<ListValueImpl>>(&data.v)) {
    return (*list)->items().empty();
  }
  return false;
}

}  // namespace

CefValueType ValueData::type() const {
  // The cases mirror the order of the variant's alternatives (Null, bool, int, double, u16string,
  // binary, dictionary, list); reordering the variant means changing this mapping.
  switch (v.index()) {
    case 0:
      return VTYPE_NULL;
    case 1:
      return VTYPE_BOOL;
    case 2:
      return VTYPE_INT;
    case 3:
      return VTYPE_DOUBLE;
    case 4:
      return VTYPE_STRING;
    case 5:
      return VTYPE_BINARY;
    case 6:
      return VTYPE_DICTIONARY;
    case 7:
      return VTYPE_LIST;
    default:
      return VTYPE_INVALID;
  }
}

// Containers are rebuilt recursively so the result shares no container with the source; Put on the
// fresh copies marks nested ones owned and writable. Other alternatives copy by value.
ValueData ValueData::Clone() const {
  if (const auto* binary = std::get_if<CefRefPtr<BinaryValueImpl>>(&v)) {
    return ValueData{
        CefRefPtr<BinaryValueImpl>(new BinaryValueImpl((*binary)->bytes()))};
  }
  if (const auto* dict = std::get_if<CefRefPtr<DictionaryValueImpl>>(&v)) {
    CefRefPtr<DictionaryValueImpl> copy = new DictionaryValueImpl();
    for (const auto& [key, value] : (*dict)->entries()) {
      copy->Put(key, value.Clone());
    }
    return ValueData{copy};
  }
  if (const auto* list = std::get_if<CefRefPtr<ListValueImpl>>(&v)) {
    CefRefPtr<ListValueImpl> copy = new ListValueImpl();
    const auto& items = (*list)->items();
    for (size_t i = 0; i < items.size(); ++i) {
      copy->Put(i, items[i].Clone());
    }
    return ValueData{copy};
  }
  return *this;
}

bool ValueData::Equals(const ValueData& other) const {
  // Different alternatives are unequal, so int 1 and double 1.0 differ even though AsDouble reads
  // both as 1.0; this check also makes each std::get on other below sound.
  if (v.index() != other.v.index()) {
    return false;
  }
  if (const auto* binary = std::get_if<CefRefPtr<BinaryValueImpl>>(&v)) {
    return (*binary)->bytes() ==
           std::get<CefRefPtr<BinaryValueImpl>>(other.v)->bytes();
  }
  if (const auto* dict = std::get_if<CefRefPtr<DictionaryValueImpl>>(&v)) {
    const auto& a = (*dict)->entries();
    const auto& b =
        std::get<CefRefPtr<DictionaryValueImpl>>(other.v)->entries();
    if (a.size() != b.size()) {
      return false;
    }
    // Entries are compared pairwise in iteration order, so keys and values must match position by
    // position.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia->first != ib->first || !ia->second.Equals(ib->second)) {
        return false;
      }
    }
    return true;
  }
  if (const auto* list = std::get_if<CefRefPtr<ListValueImpl>>(&v)) {
    const auto& a = (*list)->items();
    const auto& b = std::get<CefRefPtr<ListValueImpl>>(other.v)->items();
    if (a.size() != b.size()) {
      return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
      if (!a[i].Equals(b[i])) {
        return false;
      }
    }
    return true;
  }
  if (std::holds_alternative<ValueData::Null>(v)) {
    return true;
  }
  if (const auto* value = std::get_if<bool>(&v)) {
    return *value == std::get<bool>(other.v);
  }
  if (const auto* value = std::get_if<int>(&v)) {
    return *value == std::get<int>(other.v);
  }
  if (const auto* value = std::get_if<double>(&v)) {
    // Plain == on doubles means a NaN never equals itself.
    return *value == std::get<double>(other.v);
  }
  // Every other alternative has returned above, so only the string remains.
  return std::get<std::u16string>(v) == std::get<std::u16string>(other.v);
}

// Null or any object that is not a ValueImpl becomes Null; otherwise a deep copy is taken.
ValueData DataFromValue(CefRefPtr<CefValue> value) {
  auto* impl = dynamic_cast<ValueImpl*>(value.get());
  return impl ? impl->data().Clone() : ValueData{};
}

ValueData DataFromBinary(CefRefPtr<CefBinaryValue> value) {
  if (!value) {
    return ValueData{};
  }
  // GetRawData may give null for empty data; the size is then forced to 0 so the vector is built
  // from an empty range.
  const auto* data = static_cast<const uint8_t*>(value->GetRawData());
  return ValueData{CefRefPtr<BinaryValueImpl>(new BinaryValueImpl(
      std::vector<uint8_t>(data, data + (data ? value->GetSize() : 0))))};
}

ValueData DataFromDictionary(CefRefPtr<CefDictionaryValue> value) {
  // Only this module's DictionaryValueImpl is accepted; null or another implementation becomes
  // Null. The temporary ValueData exists only to reach Clone's deep copy.
  auto* impl = dynamic_cast<DictionaryValueImpl*>(value.get());
  return impl ? ValueData{CefRefPtr<DictionaryValueImpl>(impl)}.Clone()
              : ValueData{};
}

ValueData DataFromList(CefRefPtr<CefListValue> value) {
  auto* impl = dynamic_cast<ListValueImpl*>(value.get());
  return impl ? ValueData{CefRefPtr<ListValueImpl>(impl)}.Clone() : ValueData{};
}

// ValueImpl.

bool ValueImpl::IsReadOnly() {
  // Only containers carry a read-only flag; a ValueImpl holding a scalar reports writable, and its
  // setters never check the flag.
  if (const auto* dict = Get<CefRefPtr<DictionaryValueImpl>>(&data_)) {
    return (*dict)->IsReadOnly();
  }
  if (const auto* list = Get<CefRefPtr<ListValueImpl>>(&data_)) {
    return (*list)->IsReadOnly();
  }
  return false;
}

bool ValueImpl::IsSame(CefRefPtr<CefValue> that) {
  // Identity only; IsEqual compares content.
  return that.get() == this;
}

bool ValueImpl::IsEqual(CefRefPtr<CefValue> that) {
  auto* other = dynamic_cast<ValueImpl*>(that.get());
  return other && data_.Equals(other->data_);
}

CefRefPtr<CefValue> ValueImpl::Copy() {
  return new ValueImpl(data_.Clone());
}

bool ValueImpl::GetBool() {
  return AsBool(&data_);
}

int ValueImpl::GetInt() {
  return AsInt(&data_);
}

double ValueImpl::GetDouble() {
  return AsDouble(&data_);
}

CefString ValueImpl::GetString() {
  return AsString(&data_);
}

CefRefPtr<CefBinaryValue> ValueImpl::GetBinary() {
  return AsBinary(&data_);
}

CefRefPtr<CefDictionaryValue> ValueImpl::GetDictionary() {
  return AsDictionary(&data_);
}

CefRefPtr<CefListValue> ValueImpl::GetList() {
  return AsList(&data_);
}

bool ValueImpl::SetNull() {
  data_ = ValueData{};
  return true;
}

bool ValueImpl::SetBool(bool value) {
  data_ = Make(value);
  return true;
}

bool ValueImpl::SetInt(int value) {
  data_ = Make(value);
  return true;
}

bool ValueImpl::SetDouble(double value) {
  data_ = Make(value);
  return true;
}

bool ValueImpl::SetString(const CefString& value) {
  data_ = Make(value);
  return true;
}

// Like every ValueImpl setter this always returns true; a null or foreign input quietly stores
// Null.
bool ValueImpl::SetBinary(CefRefPtr<CefBinaryValue> value) {
  data_ = DataFromBinary(value);
  return true;
}

bool ValueImpl::SetDictionary(CefRefPtr<CefDictionaryValue> value) {
  data_ = DataFromDictionary(value);
  return true;
}

bool ValueImpl::SetList(CefRefPtr<CefListValue> value) {
  data_ = DataFromList(value);
  return true;
}

// BinaryValueImpl.

bool BinaryValueImpl::IsSame(CefRefPtr<CefBinaryValue> that) {
  return that.get() == this;
}

bool BinaryValueImpl::IsEqual(CefRefPtr<CefBinaryValue> that) {
  auto* other = dynamic_cast<BinaryValueImpl*>(that.get());
  return other && other->data_ == data_;
}

CefRefPtr<CefBinaryValue> BinaryValueImpl::Copy() {
  return new BinaryValueImpl(data_);
}

const void* BinaryValueImpl::GetRawData() {
  // Returns null instead of a pointer into an empty vector, which DataFromBinary relies on.
  return data_.empty() ? nullptr : data_.data();
}

size_t BinaryValueImpl::GetData(void* buffer,
                                size_t buffer_size,
                                size_t data_offset) {
  // Copies at most buffer_size bytes from the offset onward. Example: 10 bytes, offset 7, buffer 8
  // gives min(8, 3) = 3 bytes; offset 10 or more gives 0.
  if (!buffer || data_offset >= data_.size()) {
    return 0;
  }
  const size_t count = std::min(buffer_size, data_.size() - data_offset);
  std::memcpy(buffer, data_.data() + data_offset, count);
  return count;
}

// DictionaryValueImpl.

void DictionaryValueImpl::SetReadOnly() {
  // Once set, Put, Clear and Remove fail here, and each nested dictionary or list is made
  // read-only as well.
  read_only_ = true;
  for (auto& [key, value] : entries_) {
    Adopt(value, true);
  }
}

// Replaces any existing entry under the same key; on a read-only dictionary nothing is stored.
bool DictionaryValueImpl::Put(const std::string& key, ValueData data) {
  if (read_only_) {
    return false;
  }
  Adopt(data, false);
  entries_[key] = std::move(data);
  return true;
}

const ValueData* DictionaryValueImpl::Find(const CefString& key) const {
  auto it = entries_.find(key.ToString());
  return it == entries_.end() ? nullptr : &it->second;
}

bool DictionaryValueImpl::IsSame(CefRefPtr<CefDictionaryValue> that) {
  return that.get() == this;
}

bool DictionaryValueImpl::IsEqual(CefRefPtr<CefDictionaryValue> that) {
  auto* other = dynamic_cast<DictionaryValueImpl*>(that.get());
  // Wrapping both sides in temporary ValueData reuses the recursive Equals.
  return other && ValueData{CefRefPtr<DictionaryValueImpl>(this)}.Equals(
                      ValueData{CefRefPtr<DictionaryValueImpl>(other)});
}

CefRefPtr<CefDictionaryValue> DictionaryValueImpl::Copy(
    bool exclude_empty_children) {
  CefRefPtr<DictionaryValueImpl> copy = new DictionaryValueImpl();
  for (const auto& [key, value] : entries_) {
    // Only direct children that are empty dictionaries or lists are skipped; deeper ones are
    // cloned whole, so empty grandchildren survive. The copy is writable even when this dictionary
    // is read-only.
    if (exclude_empty_children && IsEmptyContainer(value)) {
      continue;
    }
    copy->Put(key, value.Clone());
  }
  return copy;
}

bool DictionaryValueImpl::Clear() {
  if (read_only_) {
    return false;
  }
  entries_.clear();
  return true;
}

bool DictionaryValueImpl::HasKey(const CefString& key) {
  return Find(key) != nullptr;
}

bool DictionaryValueImpl::GetKeys(KeyList& keys) {
  // The output is cleared first, so it holds exactly this dictionary's keys in entry iteration
  // order.
  keys.clear();
  for (const auto& [key, value] : entries_) {
    keys.emplace_back(key);
  }
  return true;
}

bool DictionaryValueImpl::Remove(const CefString& key) {
  // False covers both a read-only dictionary and a missing key.
  return !read_only_ && entries_.erase(key.ToString()) > 0;
}

CefValueType DictionaryValueImpl::GetType(const CefString& key) {
  const ValueData* data = Find(key);
  return data ? data->type() : VTYPE_INVALID;
}

CefRefPtr<CefValue> DictionaryValueImpl::GetValue(const CefString& key) {
  const ValueData* data = Find(key);
  // The ValueData is copied, so a nested container is shared through its CefRefPtr and changes
  // through the new value reach this dictionary.
  return data ? new ValueImpl(*data) : nullptr;
}

bool DictionaryValueImpl::GetBool(const CefString& key) {
  return AsBool(Find(key));
}

int DictionaryValueImpl::GetInt(const CefString& key) {
  return AsInt(Find(key));
}

double DictionaryValueImpl::GetDouble(const CefString& key) {
  return AsDouble(Find(key));
}

CefString DictionaryValueImpl::GetString(const CefString& key) {
  return AsString(Find(key));
}

CefRefPtr<CefBinaryValue> DictionaryValueImpl::GetBinary(const CefString& key) {
  return AsBinary(Find(key));
}

CefRefPtr<CefDictionaryValue> DictionaryValueImpl::GetDictionary(
    const CefString& key) {
  return AsDictionary(Find(key));
}

CefRefPtr<CefListValue> DictionaryValueImpl::GetList(const CefString& key) {
  return AsList(Find(key));
}

bool DictionaryValueImpl::SetValue(const CefString& key,
                                   CefRefPtr<CefValue> value) {
  // A null value is refused with false, unlike ValueImpl's setters; a non-null CefValue of another
  // implementation is stored as Null.
  return value && Put(key.ToString(), DataFromValue(value));
}

bool DictionaryValueImpl::SetNull(const CefString& key) {
  return Put(key.ToString(), ValueData{});
}

bool DictionaryValueImpl::SetBool(const CefString& key, bool value) {
  return Put(key.ToString(), Make(value));
}

bool DictionaryValueImpl::SetInt(const CefString& key, int value) {
  return Put(key.ToString(), Make(value));
}

bool DictionaryValueImpl::SetDouble(const CefString& key, double value) {
  return Put(key.ToString(), Make(value));
}

bool DictionaryValueImpl::SetString(const CefString& key,
                                    const CefString& value) {
  return Put(key.ToString(), Make(value));
}

bool DictionaryValueImpl::SetBinary(const CefString& key,
                                    CefRefPtr<CefBinaryValue> value) {
  return value && Put(key.ToString(), DataFromBinary(value));
}

bool DictionaryValueImpl::SetDictionary(const CefString& key,
                                        CefRefPtr<CefDictionaryValue> value) {
  return value && Put(key.ToString(), DataFromDictionary(value));
}

bool DictionaryValueImpl::SetList(const CefString& key,
                                  CefRefPtr<CefListValue> value) {
  return value && Put(key.ToString(), DataFromList(value));
}

// ListValueImpl.

void ListValueImpl::SetReadOnly() {
  read_only_ = true;
  for (ValueData& value : items_) {
    Adopt(value, true);
  }
}

bool ListValueImpl::Put(size_t index, ValueData data) {
  // An index past the end grows the list, padding the gap with default (Null) entries. Example: on
  // an empty list Put(3, x) resizes to 4, leaving 0–2 Null. Indexes at or beyond kMaxListSize
  // fail.
  if (read_only_ || index >= kMaxListSize) {
    return false;
  }
  if (index >= items_.size()) {
    items_.resize(index + 1);
  }
  Adopt(data, false);
  items_[index] = std::move(data);
  return true;
}

const ValueData* ListValueImpl::At(size_t index) const {
  return index < items_.size() ? &items_[index] : nullptr;
}

bool ListValueImpl::IsSame(CefRefPtr<CefListValue> that) {
  return that.get() == this;
}

bool ListValueImpl::IsEqual(CefRefPtr<CefListValue> that) {
  auto* other = dynamic_cast<ListValueImpl*>(that.get());
  return other && ValueData{CefRefPtr<ListValueImpl>(this)}.Equals(
                      ValueData{CefRefPtr<ListValueImpl>(other)});
}

// Copies every item, empty containers included, and the copy is writable regardless of this list's
// flag.
CefRefPtr<CefListValue> ListValueImpl::Copy() {
  CefRefPtr<ListValueImpl> copy = new ListValueImpl();
  for (size_t i = 0; i < items_.size(); ++i) {
    copy->Put(i, items_[i].Clone());
  }
  return copy;
}

bool ListValueImpl::SetSize(size_t size) {
  // A size equal to kMaxListSize is allowed here, though Put refuses that index; growing pads with
  // Null and shrinking drops trailing items.
  if (read_only_ || size > kMaxListSize) {
    return false;
  }
  items_.resize(size);
  return true;
}

bool ListValueImpl::Clear() {
  if (read_only_) {
    return false;
  }
  items_.clear();
  return true;
}

bool ListValueImpl::Remove(size_t index) {
  if (read_only_ || index >= items_.size()) {
    return false;
  }
  // Later items shift down one index.
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

CefValueType ListValueImpl::GetType(size_t index) {
  const ValueData* data = At(index);
  return data ? data->type() : VTYPE_INVALID;
}

CefRefPtr<CefValue> ListValueImpl::GetValue(size_t index) {
  const ValueData* data = At(index);
  return data ? new ValueImpl(*data) : nullptr;
}

bool ListValueImpl::GetBool(size_t index) {
  return AsBool(At(index));
}

int ListValueImpl::GetInt(size_t index) {
  return AsInt(At(index));
}

double ListValueImpl::GetDouble(size_t index) {
  return AsDouble(At(index));
}

CefString ListValueImpl::GetString(size_t index) {
  return AsString(At(index));
}

CefRefPtr<CefBinaryValue> ListValueImpl::GetBinary(size_t index) {
  return AsBinary(At(index));
}

CefRefPtr<CefDictionaryValue> ListValueImpl::GetDictionary(size_t index) {
  return AsDictionary(At(index));
}

CefRefPtr<CefListValue> ListValueImpl::GetList(size_t index) {
  return AsList(At(index));
}

bool ListValueImpl::SetValue(size_t index, CefRefPtr<CefValue> value) {
  return value && Put(index, DataFromValue(value));
}

bool ListValueImpl::SetNull(size_t index) {
  return Put(index, ValueData{});
}

bool ListValueImpl::SetBool(size_t index, bool value) {
  return Put(index, Make(value));
}

bool ListValueImpl::SetInt(size_t index, int value) {
  return Put(index, Make(value));
}

bool ListValueImpl::SetDouble(size_t index, double value) {
  return Put(index, Make(value));
}

bool ListValueImpl::SetString(size_t index, const CefString& value) {
  return Put(index, Make(value));
}

bool ListValueImpl::SetBinary(size_t index, CefRefPtr<CefBinaryValue> value) {
  return value && Put(index, DataFromBinary(value));
}

bool ListValueImpl::SetDictionary(size_t index,
                                  CefRefPtr<CefDictionaryValue> value) {
  return value && Put(index, DataFromDictionary(value));
}

bool ListValueImpl::SetList(size_t index, CefRefPtr<CefListValue> value) {
  return value && Put(index, DataFromList(value));
}

}  // namespace runtime::core

CefRefPtr<CefValue> CefValue::Create() {
  // A new value starts as Null.
  return new runtime::core::ValueImpl();
}

CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data,
                                                 size_t data_size) {
  // Null data or a zero size gives no object rather than an empty binary.
  if (!data || data_size == 0) {
    return nullptr;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  return new runtime::core::BinaryValueImpl(
      std::vector<uint8_t>(bytes, bytes + data_size));
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() {
  return new runtime::core::DictionaryValueImpl();
}

CefRefPtr<CefListValue> CefListValue::Create() {
  return new runtime::core::ListValueImpl();
}
