// Reading list properties of X windows, such as the window manager's
// EWMH properties.

#ifndef SRC_KIOSK_COMMON_LINUX_X_PROPERTIES_H_
#define SRC_KIOSK_COMMON_LINUX_X_PROPERTIES_H_

#include <X11/Xlib.h>

#include <vector>

namespace kiosk {

// The 32-bit items of |property| on |window| when it has |wanted_type|;
// empty otherwise.
std::vector<unsigned long> ListProperty(::Display* display,
                                        ::Window window,
                                        ::Atom property,
                                        ::Atom wanted_type);

std::vector<::Window> WindowListProperty(::Display* display,
                                         ::Window window,
                                         ::Atom property);

std::vector<unsigned long> CardinalListProperty(::Display* display,
                                                ::Window window,
                                                ::Atom property);

}  // namespace kiosk

#endif  // SRC_KIOSK_COMMON_LINUX_X_PROPERTIES_H_
