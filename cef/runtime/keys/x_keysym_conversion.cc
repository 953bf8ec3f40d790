/*
 * Maps X keysyms and key codes to the Windows virtual-key codes, characters and control codes that
 * go into a CefKeyEvent. KeyboardCodeFromXKeysym does most of the work, and
 * KeyboardCodeFromXKeycodeUs recovers a code from the key's US position when the keysym is
 * unknown. LocatedKeyboardCode then splits modifiers into left and right codes.
 * CharacterFromXKeysym and ControlCharacter supply the typed character. None of the functions
 * keeps state.
 */
#include "runtime/keys/x_keysym_conversion.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include "runtime/keys/keyboard_codes.h"

namespace runtime::keys {

int KeyboardCodeFromXKeysym(XKeysym keysym) {
  // Both cases give one code because the keysym is taken at the event's shift level: XK_c and XK_C
  // both give 0x43.
  if (keysym >= XK_a && keysym <= XK_z) {
    return VKEY_A + static_cast<int>(keysym - XK_a);
  }
  if (keysym >= XK_A && keysym <= XK_Z) {
    return VKEY_A + static_cast<int>(keysym - XK_A);
  }
  if (keysym >= XK_0 && keysym <= XK_9) {
    return VKEY_0 + static_cast<int>(keysym - XK_0);
  }
  // Keypad digits get their own codes, separate from the top row: XK_KP_3 gives VKEY_NUMPAD0 + 3 =
  // 0x63.
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
    return VKEY_NUMPAD0 + static_cast<int>(keysym - XK_KP_0);
  }
  // XK_F1 to XK_F24 are consecutive keysyms, so XK_F5 gives VKEY_F1 + 4 = 0x74.
  if (keysym >= XK_F1 && keysym <= XK_F24) {
    return VKEY_F1 + static_cast<int>(keysym - XK_F1);
  }
  // Keypad KP_F1 to KP_F4 give the same codes as F1 to F4.
  if (keysym >= XK_KP_F1 && keysym <= XK_KP_F4) {
    return VKEY_F1 + static_cast<int>(keysym - XK_KP_F1);
  }

  switch (keysym) {
    case XK_BackSpace:
      return VKEY_BACK;
    case XK_Delete:
    case XK_KP_Delete:
      return VKEY_DELETE;
    case XK_Tab:
    case XK_KP_Tab:
    case XK_ISO_Left_Tab:
      return VKEY_TAB;
    case XK_Linefeed:
    case XK_Return:
    case XK_KP_Enter:
    case XK_ISO_Enter:
      return VKEY_RETURN;
    case XK_Clear:
    case XK_KP_Begin:
      return VKEY_CLEAR;
    case XK_KP_Space:
    case XK_space:
      return VKEY_SPACE;
    case XK_Home:
    case XK_KP_Home:
      return VKEY_HOME;
    case XK_End:
    case XK_KP_End:
      return VKEY_END;
    case XK_Page_Up:
    case XK_KP_Page_Up:
      return VKEY_PRIOR;
    case XK_Page_Down:
    case XK_KP_Page_Down:
      return VKEY_NEXT;
    case XK_Left:
    case XK_KP_Left:
      return VKEY_LEFT;
    case XK_Right:
    case XK_KP_Right:
      return VKEY_RIGHT;
    case XK_Down:
    case XK_KP_Down:
      return VKEY_DOWN;
    case XK_Up:
    case XK_KP_Up:
      return VKEY_UP;
    case XK_Escape:
      return VKEY_ESCAPE;
    case XK_Kana_Lock:
    case XK_Kana_Shift:
      return VKEY_KANA;
    case XK_Hangul:
      return VKEY_HANGUL;
    case XK_Hangul_Hanja:
      return VKEY_HANJA;
    case XK_Kanji:
      return VKEY_KANJI;
    case XK_Henkan:
      return VKEY_CONVERT;
    case XK_Muhenkan:
      return VKEY_NONCONVERT;
    case XK_Zenkaku_Hankaku:
      return VKEY_DBE_DBCSCHAR;

    // Shifted digits of the US layout.
    case XK_parenright:
      return VKEY_0;
    case XK_exclam:
      return VKEY_1;
    case XK_at:
      return VKEY_2;
    case XK_numbersign:
      return VKEY_3;
    case XK_dollar:
      return VKEY_4;
    case XK_percent:
      return VKEY_5;
    case XK_asciicircum:
      return VKEY_6;
    case XK_ampersand:
      return VKEY_7;
    case XK_asterisk:
      return VKEY_8;
    case XK_parenleft:
      return VKEY_9;

    case XK_multiply:
    case XK_KP_Multiply:
      return VKEY_MULTIPLY;
    case XK_KP_Add:
      return VKEY_ADD;
    case XK_KP_Separator:
      return VKEY_SEPARATOR;
    case XK_KP_Subtract:
      return VKEY_SUBTRACT;
    case XK_KP_Decimal:
      return VKEY_DECIMAL;
    case XK_KP_Divide:
      return VKEY_DIVIDE;
    // A symbol and its shifted partner on one US cap share a code, so Shift+= typing '+' still
    // reports VKEY_OEM_PLUS.
    case XK_KP_Equal:
    case XK_equal:
    case XK_plus:
      return VKEY_OEM_PLUS;
    case XK_comma:
    case XK_less:
      return VKEY_OEM_COMMA;
    case XK_minus:
    case XK_underscore:
      return VKEY_OEM_MINUS;
    case XK_greater:
    case XK_period:
      return VKEY_OEM_PERIOD;
    case XK_colon:
    case XK_semicolon:
      return VKEY_OEM_1;
    case XK_question:
    case XK_slash:
      return VKEY_OEM_2;
    case XK_asciitilde:
    case XK_quoteleft:
      return VKEY_OEM_3;
    case XK_bracketleft:
    case XK_braceleft:
      return VKEY_OEM_4;
    case XK_backslash:
    case XK_bar:
      return VKEY_OEM_5;
    case XK_bracketright:
    case XK_braceright:
      return VKEY_OEM_6;
    case XK_quoteright:
    case XK_quotedbl:
      return VKEY_OEM_7;
    case XK_ISO_Level5_Shift:
      return VKEY_OEM_8;

    case XK_Shift_L:
    case XK_Shift_R:
      return VKEY_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
      return VKEY_CONTROL;
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_Alt_L:
    case XK_Alt_R:
      return VKEY_MENU;
    // VKEY_ALTGR is what OwnModifierFlag turns into EVENTFLAG_ALTGR_DOWN on the key's own press.
    case XK_ISO_Level3_Shift:
    case XK_Mode_switch:
      return VKEY_ALTGR;
    case XK_Multi_key:
      return VKEY_COMPOSE;
    case XK_Pause:
      return VKEY_PAUSE;
    case XK_Caps_Lock:
      return VKEY_CAPITAL;
    case XK_Num_Lock:
      return VKEY_NUMLOCK;
    case XK_Scroll_Lock:
      return VKEY_SCROLL;
    case XK_Select:
      return VKEY_SELECT;
    case XK_Print:
    case XK_Sys_Req:
      return VKEY_SNAPSHOT;
    case XK_Execute:
      return VKEY_EXECUTE;
    case XK_Insert:
    case XK_KP_Insert:
      return VKEY_INSERT;
    case XK_Help:
      return VKEY_HELP;
    // Super is sided here already, unlike Shift, Control and Alt, which LocatedKeyboardCode splits
    // later.
    case XK_Super_L:
      return VKEY_LWIN;
    case XK_Super_R:
      return VKEY_RWIN;
    case XK_Menu:
      return VKEY_APPS;

    // F13-F18 as evdev keymaps name them.
    case XF86XK_Tools:
      return VKEY_F1 + 12;
    case XF86XK_Launch5:
    case XF86XK_Launch6:
    case XF86XK_Launch7:
    case XF86XK_Launch8:
    case XF86XK_Launch9:
      // Needs Launch5 to Launch9 to be consecutive keysyms: Launch5 gives F14 (0x7D), Launch9 F18
      // (0x81).
      return VKEY_F1 + 13 + static_cast<int>(keysym - XF86XK_Launch5);

    // Keys of multimedia keyboards.
    case XF86XK_Back:
      return VKEY_BROWSER_BACK;
    case XF86XK_Forward:
      return VKEY_BROWSER_FORWARD;
    case XF86XK_Reload:
    case XF86XK_Refresh:
      return VKEY_BROWSER_REFRESH;
    case XF86XK_Stop:
      return VKEY_BROWSER_STOP;
    case XF86XK_Search:
      return VKEY_BROWSER_SEARCH;
    case XF86XK_Favorites:
      return VKEY_BROWSER_FAVORITES;
    case XF86XK_HomePage:
      return VKEY_BROWSER_HOME;
    case XF86XK_AudioMute:
      return VKEY_VOLUME_MUTE;
    case XF86XK_AudioLowerVolume:
      return VKEY_VOLUME_DOWN;
    case XF86XK_AudioRaiseVolume:
      return VKEY_VOLUME_UP;
    case XF86XK_AudioNext:
      return VKEY_MEDIA_NEXT_TRACK;
    case XF86XK_AudioPrev:
      return VKEY_MEDIA_PREV_TRACK;
    case XF86XK_AudioStop:
      return VKEY_MEDIA_STOP;
    case XF86XK_AudioPlay:
    case XF86XK_AudioPause:
      return VKEY_MEDIA_PLAY_PAUSE;
    case XF86XK_Mail:
      return VKEY_MEDIA_LAUNCH_MAIL;
    case XF86XK_AudioMedia:
      return VKEY_MEDIA_LAUNCH_MEDIA_SELECT;
    case XF86XK_MyComputer:
    case XF86XK_LaunchA:
      return VKEY_MEDIA_LAUNCH_APP1;
    case XF86XK_Calculator:
    case XF86XK_LaunchB:
      return VKEY_MEDIA_LAUNCH_APP2;
    case XF86XK_Sleep:
      return VKEY_SLEEP;
    case XF86XK_PowerOff:
      return VKEY_POWER;
    case XF86XK_WLAN:
      return VKEY_WLAN;
    case XF86XK_MonBrightnessDown:
      return VKEY_BRIGHTNESS_DOWN;
    case XF86XK_MonBrightnessUp:
      return VKEY_BRIGHTNESS_UP;
    case XF86XK_KbdBrightnessDown:
      return VKEY_KBD_BRIGHTNESS_DOWN;
    case XF86XK_KbdBrightnessUp:
      return VKEY_KBD_BRIGHTNESS_UP;
  }
  // Any keysym not listed, dead keys and non-Latin letters included, ends here, and the caller
  // then tries the key code.
  return VKEY_UNKNOWN;
}

int KeyboardCodeFromXKeycodeUs(unsigned int x_keycode) {
  // X key code = evdev code + 8 on every current X server.
  static constexpr struct {
    unsigned int first;
    const char* keys;  // US key caps, one per key code from `first` on
  } kRows[] = {
      {10, "1234567890-="},
      {24, "qwertyuiop[]"},
      {38, "asdfghjkl;'`"},
      {51, "\\zxcvbnm,./"},
  };
  // Rows are scanned up to their NUL, so codes between rows (22, 23, 36, 37, 50) match nothing.
  // Key code 40 is 'd' in the row from 38 and gives VKEY_A + 3 = 0x44.
  for (const auto& row : kRows) {
    for (unsigned int i = 0; row.keys[i] != '\0'; ++i) {
      if (row.first + i == x_keycode) {
        // The cap is reused as a keysym, since printable ASCII characters equal their Latin-1
        // keysyms; the unsigned char cast keeps the value non-negative.
        return KeyboardCodeFromXKeysym(static_cast<unsigned char>(row.keys[i]));
      }
    }
  }
  if (x_keycode == 94) {  // the extra key of ISO keyboards
    return VKEY_OEM_102;
  }
  return VKEY_UNKNOWN;
}

int LocatedKeyboardCode(int key_code, XKeysym keysym) {
  // Only modifier keysyms change the code: XK_Control_R gives VKEY_RCONTROL, and every other key
  // keeps the code passed in.
  switch (keysym) {
    case XK_Shift_L:
      return VKEY_LSHIFT;
    case XK_Shift_R:
      return VKEY_RSHIFT;
    case XK_Control_L:
      return VKEY_LCONTROL;
    case XK_Control_R:
      return VKEY_RCONTROL;
    case XK_Alt_L:
    case XK_Meta_L:
      return VKEY_LMENU;
    case XK_Alt_R:
    case XK_Meta_R:
      return VKEY_RMENU;
    case XK_Super_L:
      return VKEY_LWIN;
    case XK_Super_R:
      return VKEY_RWIN;
  }
  return key_code;
}

char16_t CharacterFromXKeysym(XKeysym keysym) {
  // Latin-1 keysyms are their own code points.
  if ((keysym >= 0x20 && keysym <= 0x7e) ||
      (keysym >= 0xa0 && keysym <= 0xff)) {
    // Example: XK_a is 0x61 and gives 'a'.
    return static_cast<char16_t>(keysym);
  }
  // Directly encoded Unicode keysyms.
  if (keysym >= 0x01000100 && keysym <= 0x0100ffff) {
    const XKeysym code_point = keysym - 0x01000000;
    if (code_point >= 0xd800 && code_point <= 0xdfff) {
      return 0;
    }
    return static_cast<char16_t>(code_point);
  }
  if (keysym == XK_EuroSign) {
    return u'\u20ac';
  }
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
    // XK_KP_4 gives u'0' + 4, that is '4'.
    return static_cast<char16_t>(u'0' + (keysym - XK_KP_0));
  }
  switch (keysym) {
    // Editing keys give their ASCII control code, so Enter and Tab produce a KEYEVENT_CHAR too.
    case XK_BackSpace:
      return 0x08;
    case XK_Tab:
    case XK_KP_Tab:
    case XK_ISO_Left_Tab:
      return 0x09;
    case XK_Return:
    case XK_KP_Enter:
    case XK_ISO_Enter:
      return 0x0d;
    case XK_Escape:
      return 0x1b;
    case XK_Delete:
      return 0x7f;
    case XK_KP_Space:
      return u' ';
    case XK_KP_Multiply:
      return u'*';
    case XK_KP_Add:
      return u'+';
    case XK_KP_Separator:
      return u',';
    case XK_KP_Subtract:
      return u'-';
    case XK_KP_Decimal:
      return u'.';
    case XK_KP_Divide:
      return u'/';
    case XK_KP_Equal:
      return u'=';
  }
  // Modifiers, arrows, function keys and any other keysym type nothing, so KeyEventsFromX sends no
  // KEYEVENT_CHAR for them.
  return 0;
}

char16_t ControlCharacter(int key_code, bool shift) {
  // Letters ignore Shift and give their index from 1: VKEY_C gives 0x43 - 0x41 + 1 = 3.
  if (key_code >= VKEY_A && key_code <= VKEY_Z) {
    return static_cast<char16_t>(key_code - VKEY_A + 1);
  }
  // With Shift, only 6 (for ^) and minus (for _) have control codes.
  if (shift) {
    switch (key_code) {
      case VKEY_6:
        return 0x1e;
      case VKEY_OEM_MINUS:
        return 0x1f;
    }
    return 0;
  }
  // Without Shift, Ctrl+Return gives line feed 0x0a instead of plain Return's 0x0d.
  switch (key_code) {
    case VKEY_OEM_4:
      return 0x1b;
    case VKEY_OEM_5:
      return 0x1c;
    case VKEY_OEM_6:
      return 0x1d;
    case VKEY_RETURN:
      return 0x0a;
  }
  return 0;
}

bool IsKeypadKeysym(XKeysym keysym) {
  // Relies on every keypad keysym, from KP_Space through KP_F1 to F4 and the digits to KP_Equal,
  // lying in one block of X's keysym numbering.
  return keysym >= XK_KP_Space && keysym <= XK_KP_Equal;
}

bool IsModifierKeysym(XKeysym keysym) {
  switch (keysym) {
    case XK_Shift_L:
    case XK_Shift_R:
    case XK_Control_L:
    case XK_Control_R:
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_Super_L:
    case XK_Super_R:
    case XK_Hyper_L:
    case XK_Hyper_R:
    case XK_ISO_Level3_Shift:
    case XK_ISO_Level5_Shift:
    case XK_Mode_switch:
      return true;
  }
  return false;
}

}  // namespace runtime::keys
