#include "runtime/engine/bridge_script.h"

#include <nlohmann/json.hpp>

namespace runtime::engine {

namespace {

// Page stubs of native functions: a call hands its arguments to the binding
// and returns at once with a token, a number that stands for the function's
// return value when it is passed back to native code (cefQueryCancel(id)).
// Page functions given as arguments stay in the page; native code gets a
// handle to call them later.
constexpr char kCore[] = R"JS((() => {
  const call = globalThis.__cefRuntimeBridge;
  delete globalThis.__cefRuntimeBridge;
  if (typeof call !== 'function') return;
  const handles = new Map();
  const handleOf = new Map();
  let nextHandle = 1;
  const tokens = new Set();
  let nextToken = 2147483648;
  const enc = (v, d) => {
    if (v === undefined) return {u: 1};
    if (v === null) return null;
    switch (typeof v) {
      case 'boolean':
      case 'string':
        return v;
      case 'number':
        return tokens.has(v) ? {tk: v} : {n: v};
      case 'function': {
        let h = handleOf.get(v);
        if (!h) { h = nextHandle++; handleOf.set(v, h); handles.set(h, v); }
        return {f: h};
      }
      case 'object': {
        if (d > 16) return {u: 1};
        if (Array.isArray(v)) return {a: v.map((x) => enc(x, d + 1))};
        const o = {};
        for (const k of Object.keys(v)) o[k] = enc(v[k], d + 1);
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
    if ('f' in v) return handles.get(v.f);
    if ('a' in v) return v.a.map(dec);
    if ('o' in v) {
      const o = {};
      for (const k of Object.keys(v.o)) o[k] = dec(v.o[k]);
      return o;
    }
    return undefined;
  };
  // Results handed to native code: objects other than plain ones and
  // arrays stay in the page; native code gets a handle to them.
  const encR = (v) => {
    if (v !== null && typeof v === 'object' && !Array.isArray(v)) {
      const p = Object.getPrototypeOf(v);
      if (p !== Object.prototype && p !== null) {
        let h = handleOf.get(v);
        if (!h) { h = nextHandle++; handleOf.set(v, h); handles.set(h, v); }
        return {r: h};
      }
    }
    return enc(v, 0);
  };
  // Functions known to return nothing return undefined at once; the others
  // return their token.
  const voidFunctions = new Set(VOID_FUNCTIONS);
  const stub = (key) => function(...args) {
    const encoded = args.map((a) => enc(a, 0));
    if (voidFunctions.has(key)) {
      call(JSON.stringify({k: key, a: encoded}));
      return undefined;
    }
    const token = nextToken++;
    tokens.add(token);
    if (tokens.size > 4096) tokens.delete(tokens.values().next().value);
    call(JSON.stringify({k: key, a: encoded, tk: token}));
    return token;
  };
  const define = (key, value, attr) => {
    try {
      Object.defineProperty(globalThis, key, {
        value, writable: !(attr & 1), enumerable: !(attr & 2),
        configurable: !(attr & 4)});
    } catch (e) {}
  };
  for (const [key, attr] of FUNCTIONS) define(key, stub(key), attr);
  Object.defineProperty(globalThis, '__cefRuntimeBridgeInternals', {
    value: Object.freeze({
      install(key, isFunction, value, attr) {
        define(key, isFunction ? stub(key) : dec(value), attr);
      },
      setVoid(key, isVoid) {
        if (isVoid) voidFunctions.add(key); else voidFunctions.delete(key);
      },
      encode(v) { return encR(v); },
      // Native code calls a page function and waits for its result; what
      // the function throws reaches native code as the exception.
      call(h, t, args) {
        const f = handles.get(h);
        if (typeof f !== 'function') throw new TypeError('The function is gone');
        return encR(f.apply(t ? handles.get(t) : undefined, args.map(dec)));
      },
      get(h, k) {
        const o = h ? handles.get(h) : globalThis;
        if (o === undefined || o === null) {
          throw new TypeError('The object is gone');
        }
        return {has: k in Object(o), v: encR(o[k])};
      },
      invoke(h, args) {
        const f = handles.get(h);
        if (typeof f !== 'function') return;
        try { f.apply(undefined, args.map(dec)); } catch (e) {}
      },
    }),
    enumerable: false, configurable: false, writable: false});
)JS";

// Alloy style has no browser accelerators: Chromium's own shortcuts must
// not act, while the page still sees the keys. Editing keys stay untouched.
constexpr char kBlockShortcuts[] = R"JS(
  const ctrlKeys = new Set(['KeyW', 'KeyN', 'KeyT', 'KeyQ', 'KeyO', 'KeyS',
      'KeyP', 'KeyH', 'KeyJ', 'KeyL', 'KeyU', 'KeyF', 'KeyG', 'KeyD',
      'Digit0', 'Numpad0', 'Equal', 'Minus', 'NumpadAdd', 'NumpadSubtract']);
  const ctrlShiftKeys = new Set(['KeyI', 'KeyJ', 'KeyC', 'KeyN', 'KeyT',
      'Delete']);
  const functionKeys = new Set(['F3', 'F5', 'F6', 'F10', 'F11', 'F12']);
  const altKeys = new Set(['F4', 'Home', 'ArrowLeft', 'ArrowRight']);
  const isBrowserShortcut = (e) => {
    if (functionKeys.has(e.key)) return true;
    if (e.altKey && !e.ctrlKey && altKeys.has(e.key)) return true;
    if (!e.ctrlKey || e.altKey) return false;
    if (e.shiftKey) return ctrlShiftKeys.has(e.code) || e.key === '+';
    return ctrlKeys.has(e.code) || e.key === '+' || e.key === '-' ||
        e.key === '=';
  };
  window.addEventListener('keydown', (e) => {
    if (isBrowserShortcut(e)) e.preventDefault();
  }, true);
)JS";

constexpr char kSuppressContextMenu[] = R"JS(
  window.addEventListener('contextmenu', (e) => e.preventDefault(), true);
)JS";

}  // namespace

std::string BridgeScript(const BridgeOptions& options) {
  nlohmann::json functions = nlohmann::json::array();
  for (const auto& [name, attributes] : options.functions) {
    functions.push_back({name, attributes});
  }
  nlohmann::json void_functions(options.void_functions);
  std::string script(kCore);
  const std::string marker = "for (const [key, attr] of FUNCTIONS)";
  script.replace(script.find(marker), marker.size(),
                 "for (const [key, attr] of " + functions.dump() + ")");
  const std::string void_marker = "new Set(VOID_FUNCTIONS)";
  script.replace(script.find(void_marker), void_marker.size(),
                 "new Set(" + void_functions.dump() + ")");
  script += "})();\n";
  // The listeners do not depend on the bridge: they are set even where the
  // bridge is not (a second copy of this script finds the binding gone).
  if (options.block_browser_shortcuts || options.suppress_context_menu) {
    script += "(() => {\n";
    if (options.block_browser_shortcuts) {
      script += kBlockShortcuts;
    }
    if (options.suppress_context_menu) {
      script += kSuppressContextMenu;
    }
    script += "})();\n";
  }
  return script;
}

}  // namespace runtime::engine
