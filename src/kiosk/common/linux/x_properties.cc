/*
 * Reads 32-bit list properties of X windows into vectors of unsigned longs. WindowListProperty and
 * CardinalListProperty only fix the expected type, WINDOW or CARDINAL, before calling
 * ListProperty. A failed read, a missing property or another type or format gives an empty vector.
 */
#include "src/kiosk/common/linux/x_properties.h"

#include <X11/Xatom.h>

namespace kiosk {

std::vector<unsigned long> ListProperty(::Display* display,
                                        ::Window window,
                                        ::Atom property,
                                        ::Atom wanted_type) {
  std::vector<unsigned long> items;
  ::Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // Asks for up to 65536 32-bit units from offset 0 without deleting the property; anything past
  // that is counted in |after| and dropped.
  if (XGetWindowProperty(display, window, property, 0, 65536, False,
                         wanted_type, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    // A property of another type reports its actual type, so it adds no items.
    if (type == wanted_type && format == 32) {
      // Xlib hands 32-bit items over as longs.
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      items.assign(values, values + count);
    }
    XFree(data);
  }
  return items;
}

std::vector<::Window> WindowListProperty(::Display* display,
                                         ::Window window,
                                         ::Atom property) {
  return ListProperty(display, window, property, XA_WINDOW);
}

std::vector<unsigned long> CardinalListProperty(::Display* display,
                                                ::Window window,
                                                ::Atom property) {
  return ListProperty(display, window, property, XA_CARDINAL);
}

}  // namespace kiosk
