#ifndef CEF_RUNTIME_ENGINE_PAGE_FULLSCREEN_H_
#define CEF_RUNTIME_ENGINE_PAGE_FULLSCREEN_H_

namespace runtime::engine {

// The page's Fullscreen API reaches the runtime through a binding that a
// script of ours takes away from the page before any page script runs: the
// top document reports every change of its full-screen element (its own or
// a frame's), so that a window that its client made full screen stays so
// when the page leaves element full screen.
inline constexpr char kPageFullscreenBinding[] = "__cefRuntimeFullscreen";
inline constexpr char kPageFullscreenScript[] = R"((() => {
  const send = globalThis.__cefRuntimeFullscreen;
  delete globalThis.__cefRuntimeFullscreen;
  if (typeof send !== 'function' || window !== window.top) return;
  const report = () => send('');
  addEventListener('fullscreenchange', report, true);
  addEventListener('webkitfullscreenchange', report, true);
})();)";

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_PAGE_FULLSCREEN_H_
