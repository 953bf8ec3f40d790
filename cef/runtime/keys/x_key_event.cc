/*
 * Turns one X key press or release into the CefKeyEvents that CEF expects. The key code comes from
 * the keysym, or from the key's US position when the keysym is unknown. The modifier flags come
 * from the X state, corrected for the key itself. A release yields one KEYEVENT_KEYUP; a press
 * yields KEYEVENT_RAWKEYDOWN, then KEYEVENT_CHAR when the key types a character.
 */
#include "runtime/keys/x_key_event.h"

#include "include/internal/cef_types.h"
#include "runtime/keys/keyboard_codes.h"

// Xlib last: it defines macros (Status, None, Bool) that clash with CEF names.
#include <X11/X.h>
#include <X11/keysym.h>

namespace runtime::keys {
namespace {

// The flag that a modifier key adds to its own press and drops from its own
// release (X reports the state before the key).
uint32_t OwnModifierFlag(int key_code) {
  // Matches unsided codes, so it must see key_code before LocatedKeyboardCode splits it; Super
  // already arrives as VKEY_LWIN or VKEY_RWIN.
  switch (key_code) {
    case VKEY_SHIFT:
      return EVENTFLAG_SHIFT_DOWN;
    case VKEY_CONTROL:
      return EVENTFLAG_CONTROL_DOWN;
    case VKEY_MENU:
      return EVENTFLAG_ALT_DOWN;
    case VKEY_LWIN:
    case VKEY_RWIN:
      return EVENTFLAG_COMMAND_DOWN;
    case VKEY_ALTGR:
      return EVENTFLAG_ALTGR_DOWN;
  }
  return 0;
}

uint32_t SideFlag(XKeysym keysym) {
  switch (keysym) {
    case XK_Shift_L:
    case XK_Control_L:
    case XK_Alt_L:
    case XK_Meta_L:
    case XK_Super_L:
      return EVENTFLAG_IS_LEFT;
    case XK_Shift_R:
    case XK_Control_R:
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_Super_R:
      return EVENTFLAG_IS_RIGHT;
  }
  return 0;
}

}  // namespace

// Uses a fixed mask layout, not the server's modifier map: Mod1 is Alt, Mod2 Num Lock, Mod4 Super
// (the command flag) and Mod5 AltGr.
uint32_t EventFlagsFromXState(unsigned int state) {
  uint32_t flags = 0;
  if (state & ShiftMask) {
    flags |= EVENTFLAG_SHIFT_DOWN;
  }
  if (state & LockMask) {
    flags |= EVENTFLAG_CAPS_LOCK_ON;
  }
  if (state & ControlMask) {
    flags |= EVENTFLAG_CONTROL_DOWN;
  }
  if (state & Mod1Mask) {
    flags |= EVENTFLAG_ALT_DOWN;
  }
  if (state & Mod2Mask) {
    flags |= EVENTFLAG_NUM_LOCK_ON;
  }
  if (state & Mod4Mask) {
    flags |= EVENTFLAG_COMMAND_DOWN;
  }
  if (state & Mod5Mask) {
    flags |= EVENTFLAG_ALTGR_DOWN;
  }
  if (state & Button1Mask) {
    flags |= EVENTFLAG_LEFT_MOUSE_BUTTON;
  }
  if (state & Button2Mask) {
    flags |= EVENTFLAG_MIDDLE_MOUSE_BUTTON;
  }
  if (state & Button3Mask) {
    flags |= EVENTFLAG_RIGHT_MOUSE_BUTTON;
  }
  return flags;
}

std::vector<CefKeyEvent> KeyEventsFromX(const XKeyInput& input) {
  int key_code = KeyboardCodeFromXKeysym(input.keysym);
  if (key_code == VKEY_UNKNOWN) {
    // A keysym the conversion does not list, such as a letter of a non-Latin layout, falls back to
    // the key's place on a US keyboard.
    key_code = KeyboardCodeFromXKeycodeUs(input.keycode);
  }

  uint32_t flags = EventFlagsFromXState(input.state);
  if (const uint32_t own = OwnModifierFlag(key_code)) {
    // A left Shift press with X state 0 ends as SHIFT_DOWN plus IS_LEFT; its release, with
    // ShiftMask set, ends with IS_LEFT only.
    flags = input.press ? (flags | own) : (flags & ~own);
  }
  flags |= SideFlag(input.keysym);
  if (IsKeypadKeysym(input.keysym)) {
    flags |= EVENTFLAG_IS_KEY_PAD;
  }
  if (input.press && input.is_repeat) {
    flags |= EVENTFLAG_IS_REPEAT;
  }

  // What the key types without Control, and with it.
  const char16_t unmodified = CharacterFromXKeysym(input.keysym);
  char16_t character = unmodified;
  // Ctrl+Shift+A gives character 1 while unmodified_character stays 'A'; a key without a control
  // code keeps its plain character.
  if (flags & EVENTFLAG_CONTROL_DOWN) {
    const char16_t control =
        ControlCharacter(key_code, (flags & EVENTFLAG_SHIFT_DOWN) != 0);
    if (control != 0) {
      character = control;
    }
  }

  CefKeyEvent event;
  event.type = input.press ? KEYEVENT_RAWKEYDOWN : KEYEVENT_KEYUP;
  event.modifiers = flags;
  event.windows_key_code = LocatedKeyboardCode(key_code, input.keysym);
  event.native_key_code = static_cast<int>(input.keycode);
  event.is_system_key = 0;
  event.character = character;
  event.unmodified_character = unmodified;
  event.focus_on_editable_field = 0;

  std::vector<CefKeyEvent> events;
  events.push_back(event);
  // Keys that type nothing, and every release, produce no KEYEVENT_CHAR.
  if (input.press && character != 0) {
    CefKeyEvent char_event = event;
    char_event.type = KEYEVENT_CHAR;
    events.push_back(char_event);
  }
  return events;
}

}  // namespace runtime::keys
