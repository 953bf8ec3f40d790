/*
 * Builds the script run in every frame before its own scripts, and reads the calls that script
 * sends back. BridgeScript fills the placeholders in the JavaScript core (the function list, the
 * value-returning names and the length limit) with text made from the options. It then closes and
 * calls the core's function and appends optional event listeners in a scope of their own. Page
 * stubs send each call as JSON text through the binding. CallToken pulls the trailing "tk" token
 * from that text even when the text cannot be parsed, and PageCallMessage vets a parsed call and
 * appends its type and context id for the renderer helper.
 */
#include "runtime/engine/bridge_script.h"

#include <nlohmann/json.hpp>

namespace runtime::engine {

namespace {

// Page stubs of native functions: a call hands its arguments to the binding
// and returns at once: undefined, or for a function that gives back a value
// a token, a number that stands for that value when it is passed back to
// native code (cefQueryCancel(id)). Page functions given as arguments stay
// in the page; native code gets a handle to call them later. What the stubs
// use is taken before any page script runs, so a page cannot change it.
constexpr char kCore[] = R"JS((() => {
  const call = globalThis.__cefRuntimeBridge;
  delete globalThis.__cefRuntimeBridge;
  if (typeof call !== 'function') return;
  const stringify = JSON.stringify;
  const setTimer = setTimeout;
  const isArray = Array.isArray;
  const keysOf = Object.keys;
  const isInteger = Number.isInteger;
  const handles = new Map();
  const handleOf = new Map();
  // How many copies of each handle native code got and has not let go of
  // yet: the page keeps a value only while native code may use it. An
  // encoding counts its handles once it has left the page.
  const sent = new Map();
  let sending = null;
  let nextHandle = 1;
  const tokens = new Set();
  let nextToken = 2147483648;
  // The failure callbacks of queries on their way, by token: a query that
  // cannot be carried is failed through them.
  const failures = new Map();
  const handle = (v) => {
    let h = handleOf.get(v);
    if (!h) { h = nextHandle++; handleOf.set(v, h); handles.set(h, v); }
    if (sending) sending.push(h);
    return h;
  };
  // What |f| gives and the handles it used.
  const collecting = (f) => {
    const outer = sending;
    sending = [];
    try {
      return [f(), sending];
    } finally {
      sending = outer;
    }
  };
  const countSent = (used) => {
    for (const h of used) sent.set(h, (sent.get(h) || 0) + 1);
  };
  // Array buffers, promises and dates stay in the page, marked as such; a
  // buffer also carries a copy of its bytes, a date its time. The engine's
  // own byteLength and getTime throw for anything but an ArrayBuffer
  // (SharedArrayBuffer included) and a Date.
  const apply = Reflect.apply;
  const defineOwn = Reflect.defineProperty;
  const cloneOf = structuredClone;
  const bufferLength =
      Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get;
  const Bytes = Uint8Array;
  const subarray = Uint8Array.prototype.subarray;
  const fromCharCode = String.fromCharCode;
  const toBase64 = btoa;
  const objectToString = Object.prototype.toString;
  const getTime = Date.prototype.getTime;
  const DateOf = Date;
  const timeOf = (v) => {
    try { return apply(getTime, v, []); } catch (e) { return undefined; }
  };
  const bufferSize = (v) => {
    try { return apply(bufferLength, v, []); } catch (e) { return -1; }
  };
  const isPromise = (v) => {
    try {
      return apply(objectToString, v, []) === '[object Promise]';
    } catch (e) { return false; }
  };
  const bytesOf = (v, size) => {
    const bytes = new Bytes(v);
    let text = '';
    for (let i = 0; i < size; i += 32768) {
      text += apply(fromCharCode, null, apply(subarray, bytes, [i, i + 32768]));
    }
    return toBase64(text);
  };
  const protoOf = Object.getPrototypeOf;
  const plainProto = Object.prototype;
  const special = (v) => {
    // Plain objects and arrays (what queries carry) are none of these.
    if (isArray(v)) return undefined;
    try { if (protoOf(v) === plainProto) return undefined; } catch (e) {}
    const size = bufferSize(v);
    if (size >= 0) return {r: handle(v), ab: bytesOf(v, size)};
    const time = timeOf(v);
    if (time !== undefined) return {r: handle(v), dt: time === time ? time : null};
    return isPromise(v) ? {r: handle(v), p: 1} : undefined;
  };
  const enc = (v, d) => {
    if (v === undefined) return {u: 1};
    if (v === null) return null;
    switch (typeof v) {
      case 'boolean':
      case 'string':
        return v;
      case 'number':
        return tokens.has(v) ? {tk: v} : {n: v};
      case 'function':
        return {f: handle(v)};
      case 'object': {
        if (d > 16) return {u: 1};
        const s = special(v);
        if (s) return s;
        if (isArray(v)) return {a: v.map((x) => enc(x, d + 1))};
        const o = {};
        for (const k of keysOf(v)) o[k] = enc(v[k], d + 1);
        return {o};
      }
      default:
        return {u: 1};
    }
  };
  const dec = (v) => {
    if (v === null || typeof v !== 'object') return v;
    if ('u' in v) return undefined;
    if ('n' in v) return v.n;
    if ('dt' in v) return new DateOf(v.dt === null ? NaN : v.dt);
    if ('f' in v) return handles.get(v.f);
    if ('a' in v) return v.a.map(dec);
    if ('o' in v) {
      const o = {};
      for (const k of keysOf(v.o)) o[k] = dec(v.o[k]);
      return o;
    }
    return undefined;
  };
  // Results handed to native code: objects other than plain ones and
  // arrays stay in the page; native code gets a handle to them.
  const encR = (v) => {
    if (v !== null && typeof v === 'object' && !Array.isArray(v)) {
      const s = special(v);
      if (s) return s;
      const p = Object.getPrototypeOf(v);
      if (p !== Object.prototype && p !== null) return {r: handle(v)};
    }
    return enc(v, 0);
  };
  // An encoding of a result that goes to native code as it is returned.
  const encoded = (f) => {
    const [value, used] = collecting(f);
    countSent(used);
    return value;
  };
  const invalid = (text) => new Error('Invalid arguments; ' + text);
  const kind = (v) => v !== null && typeof v === 'object' ?
      ('u' in v ? 'absent' : 'f' in v ? 'function' :
       ('o' in v || 'a' in v || 'r' in v) ? 'object' : 'other') :
      v === null ? 'absent' : typeof v;
  // The checks of the router's functions, on the encoded arguments (what
  // native code will see). A query check gives the query's failure callback.
  const checks = {
    query(encoded) {
      if (encoded.length !== 1 ||
          (kind(encoded[0]) !== 'object' && kind(encoded[0]) !== 'function')) {
        throw invalid('expecting a single object');
      }
      const m = (encoded[0] && encoded[0].o) || {};
      if (typeof m.request !== 'string') {
        throw invalid("object member 'request' is required and must have " +
                      'type string');
      }
      for (const key of ['onSuccess', 'onFailure']) {
        const k = m[key] === undefined ? 'absent' : kind(m[key]);
        if (k !== 'absent' && k !== 'function') {
          throw invalid("object member '" + key + "' must have type function");
        }
      }
      const p = m.persistent === undefined ? 'absent' : kind(m.persistent);
      if (p !== 'absent' && p !== 'boolean') {
        throw invalid("object member 'persistent' must have type boolean");
      }
      return kind(m.onFailure) === 'function' ? handles.get(m.onFailure.f)
                                              : undefined;
    },
    cancel(encoded, args) {
      const v = args[0];
      if (args.length !== 1 || typeof v !== 'number' ||
          !(tokens.has(v) ||
            (isInteger(v) && v >= -2147483648 && v <= 2147483647))) {
        throw invalid('expecting a single integer');
      }
      return undefined;
    },
  };
  const failLater = (onFailure, code, message) => {
    if (typeof onFailure !== 'function') return;
    setTimer(() => { try { onFailure(code, message); } catch (e) {} }, 0);
  };
  const valueFunctions = new Set(VALUE_FUNCTIONS);
  const stub = (key, check) => function(...args) {
    const [encoded, used] = collecting(() => args.map((a) => enc(a, 0)));
    const onFailure = checks[check] ? checks[check](encoded, args) : undefined;
    let token;
    const message = {k: key, a: encoded};
    if (valueFunctions.has(key)) {
      token = nextToken++;
      tokens.add(token);
      if (tokens.size > 4096) tokens.delete(tokens.values().next().value);
      message.tk = token;
    }
    const text = stringify(message);
    if (text.length > MAX_CALL_LENGTH) {
      if (check !== 'query') throw new RangeError('The arguments are too large');
      failLater(onFailure, -1, 'The request is too large');
      return token;
    }
    if (onFailure && token !== undefined) {
      failures.set(token, onFailure);
      if (failures.size > 4096) failures.delete(failures.keys().next().value);
    }
    call(text);
    countSent(used);
    return token;
  };
  const define = (key, value, attr) => {
    try {
      Object.defineProperty(globalThis, key, {
        value, writable: !(attr & 1), enumerable: !(attr & 2),
        configurable: !(attr & 4)});
    } catch (e) {}
  };
  const checkOf = new Map();
  for (const [key, attr, check] of FUNCTIONS) {
    checkOf.set(key, check);
    define(key, stub(key, check), attr);
  }
  Object.defineProperty(globalThis, '__cefRuntimeBridgeInternals', {
    value: Object.freeze({
      install(key, isFunction, value, attr, check) {
        if (isFunction) checkOf.set(key, check || '');
        define(key, isFunction ? stub(key, checkOf.get(key)) : dec(value),
               attr);
      },
      setReturns(key, returns) {
        if (returns) valueFunctions.add(key); else valueFunctions.delete(key);
      },
      encode(v) { return encoded(() => encR(v)); },
      // Native code calls a page function and waits for its result; what
      // the function throws reaches native code as the exception.
      call(h, t, args) {
        const f = handles.get(h);
        if (typeof f !== 'function') throw new TypeError('The function is gone');
        const result = f.apply(t ? handles.get(t) : undefined, args.map(dec));
        return encoded(() => encR(result));
      },
      get(h, k) {
        const o = h ? handles.get(h) : globalThis;
        if (o === undefined || o === null) {
          throw new TypeError('The object is gone');
        }
        return {has: k in Object(o), v: encoded(() => encR(o[k]))};
      },
      keys(h) {
        const o = h ? handles.get(h) : globalThis;
        if (o === undefined || o === null) {
          throw new TypeError('The object is gone');
        }
        return keysOf(o);
      },
      // As CEF's SetValue: defines the property with the given attributes.
      set(h, k, v, attr) {
        const o = handles.get(h);
        if (o === undefined || o === null) {
          throw new TypeError('The object is gone');
        }
        return defineOwn(o, k, {
          value: dec(v), writable: !(attr & 1), enumerable: !(attr & 2),
          configurable: !(attr & 4)});
      },
      // Detaches an ArrayBuffer: its length becomes 0 for good.
      neuter(h) {
        const o = handles.get(h);
        if (bufferSize(o) < 0) return false;
        try { cloneOf(o, {transfer: [o]}); } catch (e) { return false; }
        return true;
      },
      remove(h, k) {
        const o = h ? handles.get(h) : globalThis;
        if (o === undefined || o === null) {
          throw new TypeError('The object is gone');
        }
        return delete o[k];
      },
      invoke(h, args) {
        const f = handles.get(h);
        if (typeof f !== 'function') return;
        try { f.apply(undefined, args.map(dec)); } catch (e) {}
      },
      // Native code let go of |n| copies of handle |h|, for each [h, n].
      release(list) {
        for (const [h, n] of list) {
          const left = (sent.get(h) || 0) - n;
          if (left > 0) {
            sent.set(h, left);
            continue;
          }
          sent.delete(h);
          handleOf.delete(handles.get(h));
          handles.delete(h);
        }
      },
      // A call that native code never got: its query fails.
      fail(token, message) {
        const onFailure = failures.get(token);
        failures.delete(token);
        failLater(onFailure, -1, message);
      },
    }),
    enumerable: false, configurable: false, writable: false});
)JS";

// Alloy style has no browser navigation on the mouse's back and forward
// buttons (3 and 4 in the DOM). Chromium navigates when the page leaves the
// release unhandled; the page still sees it.
constexpr char kBlockHistoryButtons[] = R"JS(
  window.addEventListener('mouseup', (e) => {
    if (e.button === 3 || e.button === 4) e.preventDefault();
  }, true);
)JS";

// Cancels the contextmenu event's default in the capture phase so that no menu opens;
// preventDefault does not stop propagation, so the page's own listeners still get the event.
constexpr char kSuppressContextMenu[] = R"JS(
  window.addEventListener('contextmenu', (e) => e.preventDefault(), true);
)JS";

}  // namespace

// kCore is left open (it has no closing "})();"), so its text alone is not a complete script; this
// function closes it after the placeholders are replaced.
std::string BridgeScript(const BridgeOptions& options) {
  // Each function becomes a three-element array that the core's loop destructures as [key, attr,
  // check]; e.g. {"cefQueryCancel", 0, "cancel"} dumps as ["cefQueryCancel",0,"cancel"].
  nlohmann::json functions = nlohmann::json::array();
  for (const auto& function : options.functions) {
    functions.push_back({function.name, function.attributes, function.check});
  }
  // A vector of strings converts to a JSON array of names, which seeds the page's valueFunctions
  // set; the page side can later change that set through setReturns.
  nlohmann::json value_functions(options.value_functions);
  std::string script(kCore);
  // Only the first occurrence of each marker is replaced. If a marker is absent, find gives npos
  // and std::string::replace throws std::out_of_range, so every marker must stay in kCore.
  const auto replace = [&script](const std::string& marker,
                                 const std::string& text) {
    script.replace(script.find(marker), marker.size(), text);
  };
  // The marker includes "of " and ")" because a bare "FUNCTIONS" would first match inside
  // "VALUE_FUNCTIONS", which comes earlier in the core.
  replace("of FUNCTIONS)", "of " + functions.dump() + ")");
  replace("new Set(VALUE_FUNCTIONS)",
          "new Set(" + value_functions.dump() + ")");
  // Inserted as a decimal literal, 40 * 1024 * 1024 = 41943040. The page compares it with the
  // JavaScript length of the stringified call, which is counted in UTF-16 units, not bytes.
  replace("MAX_CALL_LENGTH", std::to_string(kMaxPageCallLength));
  // Closes and invokes the arrow function that kCore opens. When the binding is missing, the
  // core's early return ends only this function, not the listener block appended below.
  script += "})();\n";
  // The listeners do not depend on the bridge: they are set even where the
  // bridge is not (a second copy of this script finds the binding gone).
  if (options.block_history_buttons || options.suppress_context_menu) {
    script += "(() => {\n";
    if (options.block_history_buttons) {
      script += kBlockHistoryButtons;
    }
    if (options.suppress_context_menu) {
      script += kSuppressContextMenu;
    }
    script += "})();\n";
  }
  return script;
}

// Scans backward from the end: it skips the closing braces, collects the digits just before them,
// and requires "tk": directly before the digits. E.g. {"k":"f","a":[],"tk":2147483648} gives
// 2147483648, while {"k":"f","a":[]} gives 0. Only digits are read, so a token never comes out
// negative.
int64_t CallToken(std::string_view text) {
  constexpr std::string_view kKey = "\"tk\":";
  size_t end = text.size();
  // Trailing whitespace is not skipped: text that ends in "}\n" stops here at once, finds no
  // digits and yields 0.
  while (end > 0 && text[end - 1] == '}') {
    --end;
  }
  size_t start = end;
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') {
    --start;
  }
  // A cap of 15 digits keeps the value below 10^15, so the accumulation below cannot overflow
  // int64_t.
  if (start == end || end - start > 15 || start < kKey.size() ||
      text.substr(start - kKey.size(), kKey.size()) != kKey) {
    return 0;
  }
  int64_t token = 0;
  for (size_t i = start; i < end; ++i) {
    token = token * 10 + (text[i] - '0');
  }
  return token;
}

// Works on the raw payload rather than re-serialising `call`, so the page's text passes on
// unchanged except for the appended tail. E.g. {"k":"f","a":[]} with context 7 becomes
// {"k":"f","a":[],"t":"call","c":7}.
std::string PageCallMessage(std::string_view payload,
                            const nlohmann::json& call,
                            int context_id) {
  if (!call.is_object() || !call.contains("k") || !call["k"].is_string()) {
    return std::string();
  }
  // A call that names its own context or type is no call of the stubs.
  for (const auto& member : call.items()) {
    if (member.key() != "k" && member.key() != "a" && member.key() != "tk") {
      return std::string();
    }
  }
  // Only trailing spaces, tabs, CR and LF are skipped. An empty or all-whitespace payload gives
  // npos and an empty result; otherwise the final '}' is cut so that the new members land inside
  // the same object.
  const size_t end = payload.find_last_not_of(" \t\r\n");
  if (end == std::string_view::npos || payload[end] != '}') {
    return std::string();
  }
  std::string text(payload.substr(0, end));
  text += ",\"t\":\"call\",\"c\":" + std::to_string(context_id) + "}";
  return text;
}

}  // namespace runtime::engine
