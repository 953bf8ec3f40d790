#ifndef TESTS_RUNTIME_ENGINE_X_HELPERS_H_
#define TESTS_RUNTIME_ENGINE_X_HELPERS_H_

#include <string>
#include <vector>

typedef struct _XDisplay Display;

// What a user would see of a top-level window, read from the X server.
struct WindowFacts {
  bool exists = false;
  bool viewable = false;
  int x = 0, y = 0, width = 0, height = 0;  // root coordinates
  long pid = -1;                            // _NET_WM_PID
  std::string wm_class;                     // both parts, ' ' between
  std::vector<std::string> states;          // _NET_WM_STATE atom names
  std::vector<long> frame_extents;          // _NET_FRAME_EXTENTS l, r, t, b
};

class XTestDisplay {
 public:
  XTestDisplay();
  ~XTestDisplay();
  bool ok() const { return display_ != nullptr; }

  WindowFacts Facts(unsigned long window);
  void ScreenSize(int* width, int* height);
  // A close request, as a window manager's close button sends it.
  void RequestClose(unsigned long window);
  void Iconify(unsigned long window);
  void PressKey(const char* keysym_name);
  // Presses the keys in order and releases them in reverse ("Alt_L", "F4").
  void PressChord(const std::vector<const char*>& keysym_names);
  void RightClick(int x, int y);
  // The mapped children of the root window (top-level and menu windows).
  std::vector<unsigned long> MappedTopLevels();
  // The window manager's client windows whose _NET_WM_PID is `pid`.
  std::vector<unsigned long> ClientWindowsOfPid(long pid);

 private:
  Display* display_ = nullptr;
};

#endif  // TESTS_RUNTIME_ENGINE_X_HELPERS_H_
