// CefValue, CefListValue, CefDictionaryValue, CefBinaryValue and
// CefProcessMessage.

#include <gtest/gtest.h>

#include "include/cef_process_message.h"
#include "include/cef_values.h"

namespace {

TEST(ListValueTest, MissingIndexOrWrongTypeReadsEmpty) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  // Setting index 2 grows the list to three entries and fills the skipped index 1 with a null
  // value. Index 3 lies past the end and reads as invalid.
  list->SetString(0, "url");
  list->SetInt(2, 42);
  EXPECT_EQ(list->GetSize(), 3u);
  EXPECT_EQ(list->GetType(1), VTYPE_NULL);
  EXPECT_EQ(list->GetType(3), VTYPE_INVALID);

  EXPECT_EQ(list->GetString(0).ToString(), "url");
  EXPECT_EQ(list->GetInt(2), 42);
  // An int reads back as a double, but a double does not read back as an int (see GetInt("a")
  // giving 0 below).
  EXPECT_EQ(list->GetDouble(2), 42.0);
  // Wrong type.
  EXPECT_EQ(list->GetInt(0), 0);
  EXPECT_EQ(list->GetString(2).ToString(), "");
  EXPECT_FALSE(list->GetBool(2));
  EXPECT_FALSE(list->GetList(0));
  EXPECT_FALSE(list->GetDictionary(2));
  EXPECT_FALSE(list->GetBinary(0));
  // Missing index.
  EXPECT_EQ(list->GetString(99).ToString(), "");
  // static_cast<size_t>(-1) is the largest index. Reads there give the default value, and a set
  // fails instead of growing the list.
  EXPECT_EQ(list->GetInt(static_cast<size_t>(-1)), 0);
  EXPECT_FALSE(list->GetValue(99));
  EXPECT_FALSE(list->Remove(99));
  EXPECT_FALSE(list->SetInt(static_cast<size_t>(-1), 1));
}

TEST(ListValueTest, ChildrenAreLiveAndSettersCopy) {
  CefRefPtr<CefListValue> inner = CefListValue::Create();
  inner->SetBool(0, true);
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetList("inner", inner);
  // The stored list is a copy of |inner|...
  inner->SetBool(0, false);
  EXPECT_TRUE(dict->GetList("inner")->GetBool(0));
  // ...and the list read back is the stored one itself.
  dict->GetList("inner")->SetInt(1, 7);
  EXPECT_EQ(dict->GetList("inner")->GetInt(1), 7);
  EXPECT_TRUE(dict->GetList("inner")->IsOwned());
}

TEST(DictionaryValueTest, KeysCopyAndEquality) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetString("b", "2");
  dict->SetDouble("a", 1.5);
  dict->SetDictionary("empty", CefDictionaryValue::Create());
  CefDictionaryValue::KeyList keys;
  // Keys come back sorted: "a" is first although it was set after "b".
  dict->GetKeys(keys);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].ToString(), "a");
  EXPECT_EQ(dict->GetDouble("a"), 1.5);
  EXPECT_EQ(dict->GetInt("a"), 0);
  EXPECT_EQ(dict->GetType("missing"), VTYPE_INVALID);

  CefRefPtr<CefDictionaryValue> copy = dict->Copy(false);
  EXPECT_TRUE(copy->IsEqual(dict));
  // IsEqual compares contents; IsSame compares identity.
  EXPECT_FALSE(copy->IsSame(dict));
  // Copy(true) leaves out empty children, so the "empty" dictionary is dropped: 3 - 1 = 2.
  EXPECT_EQ(dict->Copy(true)->GetSize(), 2u);
  copy->SetString("b", "3");
  EXPECT_FALSE(copy->IsEqual(dict));
  EXPECT_TRUE(copy->Remove("b"));
  EXPECT_FALSE(copy->HasKey("b"));
}

TEST(BinaryValueTest, CopiesBytes) {
  const unsigned char bytes[] = {1, 2, 3, 4};
  CefRefPtr<CefBinaryValue> value = CefBinaryValue::Create(bytes, 4);
  ASSERT_TRUE(value);
  unsigned char out[8] = {};
  // Offset 1 of 4 bytes leaves 3 to copy into the 8-byte buffer, starting with the byte 2. An
  // offset equal to the size copies nothing.
  EXPECT_EQ(value->GetData(out, sizeof(out), 1), 3u);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(value->GetData(out, sizeof(out), 4), 0u);
  // A zero-length binary cannot be created: Create gives null.
  EXPECT_FALSE(CefBinaryValue::Create(bytes, 0));
  EXPECT_TRUE(value->Copy()->IsEqual(value));
}

TEST(ValueTest, HoldsOneValueOfAnyType) {
  CefRefPtr<CefValue> value = CefValue::Create();
  EXPECT_EQ(value->GetType(), VTYPE_NULL);
  value->SetInt(5);
  EXPECT_EQ(value->GetInt(), 5);
  EXPECT_EQ(value->GetString().ToString(), "");
  value->SetString("x");
  EXPECT_EQ(value->GetType(), VTYPE_STRING);
  // Setting a string replaces the int, and GetInt on a string gives 0.
  EXPECT_EQ(value->GetInt(), 0);
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetValue(0, value);
  EXPECT_EQ(list->GetString(0).ToString(), "x");
}

TEST(ProcessMessageTest, CarriesNameAndArguments) {
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create("logTestMonitorEvent");
  ASSERT_TRUE(message);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetString(0, "http://monitor/");
  args->SetString(1, "event");
  args->SetInt(2, -5);
  EXPECT_EQ(message->GetName().ToString(), "logTestMonitorEvent");
  EXPECT_EQ(message->GetArgumentList()->GetSize(), 3u);

  // Copy is deep: changing the original's third argument to 0 leaves the copy at -5.
  CefRefPtr<CefProcessMessage> copy = message->Copy();
  args->SetInt(2, 0);
  EXPECT_EQ(copy->GetName().ToString(), "logTestMonitorEvent");
  EXPECT_EQ(copy->GetArgumentList()->GetInt(2), -5);
  EXPECT_EQ(copy->GetArgumentList()->GetString(0).ToString(),
            "http://monitor/");
}

}  // namespace
