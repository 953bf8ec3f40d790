// Values between the page and the renderer helper: what a page value
// (as the bridge script sends it) is as a CefV8Value, and back.

#include "runtime/engine/renderer_v8.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "runtime/core/base64.h"
#include "runtime/engine/renderer_process.h"

namespace runtime::engine {

using nlohmann::json;

namespace {

// Limits nesting in both directions. Values deeper than this become undefined.
constexpr int kMaxDepth = 16;
// CefBaseTime counts microseconds from 1601-01-01, JavaScript milliseconds
// from 1970-01-01.
constexpr double kUnixEpochMicros = 11644473600.0 * 1000000.0;

// Every number from the page is made with Kind::kDouble, whatever its value.
CefRefPtr<V8ValueImpl> Number(double value) {
  auto v = V8ValueImpl::Make(V8ValueImpl::Kind::kDouble);
  v->number_ = value;
  return v;
}

}  // namespace

// The encodings are tried in a fixed order: null, bool, string, then the keys n, ns, r, tk, f, a
// and o of an object. The first key that matches wins. A bare JSON number is not an encoding and
// gives undefined.
CefRefPtr<CefV8Value> V8ValueImpl::FromPage(const json& value,
                                            V8ContextImpl* context,
                                            int depth) {
  if (value.is_null()) {
    return Make(Kind::kNull);
  }
  if (value.is_boolean()) {
    auto v = Make(Kind::kBool);
    v->b_ = value.get<bool>();
    v->user_created_ = false;
    return v;
  }
  if (value.is_string()) {
    auto v = Make(Kind::kString);
    v->string_ = value.get<std::string>();
    v->user_created_ = false;
    return v;
  }
  if (!value.is_object() || depth > kMaxDepth) {
    return Make(Kind::kUndefined);
  }
  if (value.contains("n") && value["n"].is_number()) {
    auto v = Number(value["n"].get<double>());
    v->user_created_ = false;
    return v;
  }
  if (value.contains("ns") && value["ns"].is_string()) {
    // NaN, Infinity, -Infinity, -0 or a BigInt ("12n").
    auto v =
        Number(std::strtod(value["ns"].get<std::string>().c_str(), nullptr));
    v->user_created_ = false;
    return v;
  }
  // A page object held by handle. The mere presence of "p" marks a promise. "dt" turns it into a
  // date but keeps the handle, so ToPage sends it back by handle.
  if (value.contains("r") && value["r"].is_number_integer()) {
    auto v = RemoteObject(context->id(), value["r"].get<int64_t>());
    v->promise_ = value.contains("p");
    if (value.contains("dt")) {
      v->kind_ = Kind::kDate;
      const json& time = value["dt"];
      // Milliseconds since 1970 become microseconds since 1601, so 0 ms gives 11644473600000000. A
      // "dt" that is not a number gives 0.
      v->date_.val = time.is_number()
                         ? static_cast<int64_t>(time.get<double>() * 1000.0 +
                                                kUnixEpochMicros)
                         : 0;
    }
    if (value.contains("ab") && value["ab"].is_string()) {
      std::string bytes;
      // When decoding fails, array_buffer_ stays unset and IsArrayBuffer answers false.
      if (core::Base64Decode(value["ab"].get<std::string>(),
                             core::Base64Padding::kRequired, &bytes)) {
        v->array_buffer_ = std::move(bytes);
      }
    }
    return v;
  }
  // A token the page holds in place of a native return value. While the token is remembered, the
  // same value object comes back. Once it is forgotten, the token's number is returned instead.
  if (value.contains("tk") && value["tk"].is_number_integer()) {
    const int64_t token = value["tk"].get<int64_t>();
    if (auto remembered = context->ReturnForToken(token)) {
      return remembered;
    }
    return Number(static_cast<double>(token));
  }
  if (value.contains("f") && value["f"].is_number_integer()) {
    return RemoteFunction(context->id(), value["f"].get<int64_t>());
  }
  // Copied element by element and marked as a page copy, so later changes to it are refused.
  if (value.contains("a") && value["a"].is_array()) {
    auto v = Make(Kind::kArray);
    v->user_created_ = false;
    v->page_copy_ = true;
    for (const auto& element : value["a"]) {
      v->elements_.push_back(FromPage(element, context, depth + 1));
    }
    return v;
  }
  if (value.contains("o") && value["o"].is_object()) {
    auto v = Make(Kind::kObject);
    v->user_created_ = false;
    v->page_copy_ = true;
    for (auto& [key, element] : value["o"].items()) {
      v->properties_[key] = FromPage(element, context, depth + 1);
    }
    return v;
  }
  return Make(Kind::kUndefined);
}

json V8ValueImpl::ToPage(CefRefPtr<CefV8Value> value,
                         int context_id,
                         int depth) {
  static const json kUndefined = {{"u", 1}};
  // A null value or one nested too deep goes to the page as {"u":1}.
  if (!value || depth > kMaxDepth) {
    return kUndefined;
  }
  auto* v = static_cast<V8ValueImpl*>(value.get());
  switch (v->kind_) {
    case Kind::kUndefined:
      return kUndefined;
    case Kind::kNull:
      return nullptr;
    case Kind::kBool:
      return v->b_;
    case Kind::kInt:
    case Kind::kUInt:
    case Kind::kDouble:
      return {{"n", v->number_}};
    case Kind::kDate:
      if (v->remote_handle_) {
        // The page's own Date, where it came from.
        return v->remote_context_ == context_id ? json{{"f", v->remote_handle_}}
                                                : kUndefined;
      }
      // The reverse of FromPage's conversion: microseconds since 1601 become milliseconds since
      // 1970.
      return {{"dt", (static_cast<double>(v->date_.val) - kUnixEpochMicros) /
                         1000.0}};
    case Kind::kString:
      return v->string_;
    case Kind::kFunction:
      // Only a page function of the same context can be handed back, by its handle. Native
      // functions become undefined.
      if (v->remote_handle_ && v->remote_context_ == context_id) {
        return {{"f", v->remote_handle_}};
      }
      return kUndefined;
    case Kind::kArray: {
      json out = json::array();
      for (auto& element : v->elements_) {
        out.push_back(ToPage(element, context_id, depth + 1));
      }
      return {{"a", out}};
    }
    // The global object is never sent as a value.
    case Kind::kObject: {
      if (v->global_of_) {
        return kUndefined;
      }
      if (v->remote_handle_) {
        // The page's own object, where it came from.
        return v->remote_context_ == context_id ? json{{"f", v->remote_handle_}}
                                                : kUndefined;
      }
      json out = json::object();
      for (auto& [key, element] : v->properties_) {
        out[key] = ToPage(element, context_id, depth + 1);
      }
      // Accessor keys are written after the stored properties, so an accessor value replaces a
      // stored property of the same name.
      for (auto& [key, attribute] : v->accessor_keys_) {
        out[key] = ToPage(v->GetValue(key), context_id, depth + 1);
      }
      return {{"o", out}};
    }
  }
  return kUndefined;
}

bool V8ValueImpl::InvokeInPage(CefRefPtr<CefV8Context> context,
                               const CefV8ValueList& arguments) {
  auto* renderer = RendererProcess::Get();
  // Only a page function can be invoked: no native handler, a nonzero handle, and either no
  // context or the one that owns the function.
  if (kind_ != Kind::kFunction || handler_ || !remote_handle_ || !renderer ||
      (context &&
       static_cast<V8ContextImpl*>(context.get())->id() != remote_context_)) {
    return false;
  }
  auto own = FindContext(remote_context_);
  if (!own || !own->IsValid()) {
    return false;
  }
  json args = json::array();
  for (const auto& arg : arguments) {
    // Arguments are encoded for the owning context, so functions or objects from another context
    // arrive as undefined.
    args.push_back(ToPage(arg, remote_context_));
  }
  // Send, not Request: the call returns at once and no answer is read.
  renderer->Send({{"t", "invoke"},
                  {"c", remote_context_},
                  {"h", remote_handle_},
                  {"a", std::move(args)}});
  return true;
}

}  // namespace runtime::engine
