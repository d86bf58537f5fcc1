/*
 * Maps key codes to display names and back through one fixed table that both lookups scan from the
 * start. Because both directions use the same table, a name printed by GetKeyCodeName is found
 * again by FindKeyCodeByName, and letter case does not matter when looking a name up. Codes with
 * no entry have no name and cannot be reached by name.
 */
#include "engine/platform/input/KeyCodes.h"

#include <cstring>
#include <strings.h>

namespace {

// One pairing of a key code with its display name; sName points at a string literal, so returned
// names stay valid for the whole run.
struct tKeyName
{
    int         iCode;
    const char* sName;
};

// Both lookups return the first matching entry, so if a code or a name appeared twice only its
// earlier entry would ever be used. Names are compared whole, so "Keypad ." and "." stay distinct,
// and names with spaces such as "Left Shift" must be given with their space.
const tKeyName kKeyNames[] = {
    {KEY_ESCAPE, "Escape"}, {KEY_1, "1"}, {KEY_2, "2"}, {KEY_3, "3"}, {KEY_4, "4"},
    {KEY_5, "5"}, {KEY_6, "6"}, {KEY_7, "7"}, {KEY_8, "8"}, {KEY_9, "9"}, {KEY_0, "0"},
    {KEY_MINUS, "-"}, {KEY_EQUALS, "="}, {KEY_BACKSPACE, "Backspace"}, {KEY_TAB, "Tab"},
    {KEY_Q, "Q"}, {KEY_W, "W"}, {KEY_E, "E"}, {KEY_R, "R"}, {KEY_T, "T"}, {KEY_Y, "Y"},
    {KEY_U, "U"}, {KEY_I, "I"}, {KEY_O, "O"}, {KEY_P, "P"},
    {KEY_LEFTBRACKET, "["}, {KEY_RIGHTBRACKET, "]"}, {KEY_ENTER, "Enter"},
    {KEY_LEFTCTRL, "Left Ctrl"},
    {KEY_A, "A"}, {KEY_S, "S"}, {KEY_D, "D"}, {KEY_F, "F"}, {KEY_G, "G"}, {KEY_H, "H"},
    {KEY_J, "J"}, {KEY_K, "K"}, {KEY_L, "L"},
    {KEY_SEMICOLON, ";"}, {KEY_APOSTROPHE, "'"}, {KEY_GRAVE, "`"},
    {KEY_LEFTSHIFT, "Left Shift"}, {KEY_BACKSLASH, "\\"},
    {KEY_Z, "Z"}, {KEY_X, "X"}, {KEY_C, "C"}, {KEY_V, "V"}, {KEY_B, "B"}, {KEY_N, "N"},
    {KEY_M, "M"}, {KEY_COMMA, ","}, {KEY_PERIOD, "."}, {KEY_SLASH, "/"},
    {KEY_RIGHTSHIFT, "Right Shift"}, {KEY_KP_MULTIPLY, "Keypad *"},
    {KEY_LEFTALT, "Left Alt"}, {KEY_SPACE, "Space"}, {KEY_CAPSLOCK, "Caps Lock"},
    {KEY_F1, "F1"}, {KEY_F2, "F2"}, {KEY_F3, "F3"}, {KEY_F4, "F4"}, {KEY_F5, "F5"},
    {KEY_F6, "F6"}, {KEY_F7, "F7"}, {KEY_F8, "F8"}, {KEY_F9, "F9"}, {KEY_F10, "F10"},
    {KEY_NUMLOCK, "Num Lock"}, {KEY_SCROLLLOCK, "Scroll Lock"},
    {KEY_KP_7, "Keypad 7"}, {KEY_KP_8, "Keypad 8"}, {KEY_KP_9, "Keypad 9"},
    {KEY_KP_MINUS, "Keypad -"}, {KEY_KP_4, "Keypad 4"}, {KEY_KP_5, "Keypad 5"},
    {KEY_KP_6, "Keypad 6"}, {KEY_KP_PLUS, "Keypad +"}, {KEY_KP_1, "Keypad 1"},
    {KEY_KP_2, "Keypad 2"}, {KEY_KP_3, "Keypad 3"}, {KEY_KP_0, "Keypad 0"},
    {KEY_KP_PERIOD, "Keypad ."}, {KEY_NONUSBACKSLASH, "Extra \\"},
    {KEY_F11, "F11"}, {KEY_F12, "F12"}, {KEY_F13, "F13"}, {KEY_F14, "F14"}, {KEY_F15, "F15"},
    {KEY_INTL_KANA, "Kana"}, {KEY_INTL_RO, "Ro"}, {KEY_INTL_HENKAN, "Henkan"},
    {KEY_INTL_MUHENKAN, "Muhenkan"}, {KEY_INTL_YEN, "Yen"}, {KEY_KP_COMMA_BR, "Keypad . (BR)"},
    {KEY_KP_EQUALS, "Keypad ="}, {KEY_MEDIA_PREV, "Previous Track"},
    {KEY_MEDIA_NEXT, "Next Track"}, {KEY_KP_ENTER, "Keypad Enter"},
    {KEY_RIGHTCTRL, "Right Ctrl"}, {KEY_MUTE, "Mute"}, {KEY_CALCULATOR, "Calculator"},
    {KEY_MEDIA_PLAY, "Play"}, {KEY_MEDIA_STOP, "Stop"}, {KEY_VOLUMEDOWN, "Volume Down"},
    {KEY_VOLUMEUP, "Volume Up"}, {KEY_WWW_HOME, "Browser Home"}, {KEY_KP_COMMA, "Keypad ,"},
    {KEY_KP_DIVIDE, "Keypad /"}, {KEY_PRINTSCREEN, "Print Screen"},
    {KEY_RIGHTALT, "Right Alt"}, {KEY_PAUSE, "Pause"}, {KEY_HOME, "Home"}, {KEY_UP, "Up"},
    {KEY_PAGEUP, "Page Up"}, {KEY_LEFT, "Left"}, {KEY_RIGHT, "Right"}, {KEY_END, "End"},
    {KEY_DOWN, "Down"}, {KEY_PAGEDOWN, "Page Down"}, {KEY_INSERT, "Insert"},
    {KEY_DELETE, "Delete"}, {KEY_LEFTGUI, "Left Super"}, {KEY_RIGHTGUI, "Right Super"},
    {KEY_MENU, "Menu"}, {KEY_POWER, "Power"}, {KEY_SLEEP, "Sleep"},
    {KEY_WWW_SEARCH, "Browser Search"}, {KEY_WWW_BOOKMARKS, "Bookmarks"},
    {KEY_WWW_REFRESH, "Browser Refresh"}, {KEY_WWW_STOP, "Browser Stop"},
    {KEY_WWW_FORWARD, "Browser Forward"}, {KEY_WWW_BACK, "Browser Back"},
    {KEY_COMPUTER, "Computer"}, {KEY_MAIL, "Mail"}, {KEY_MEDIA_SELECT, "Media Select"},
};

}  // namespace

// Scans the table and returns the name of the first entry with this code, or nullptr for any code
// the table does not list, which callers must check before printing.
const char* GetKeyCodeName(int code)
{
    for (const tKeyName& entry : kKeyNames) {
        if (entry.iCode == code) {
            return entry.sName;
        }
    }
    return nullptr;
}

// Compares with strcasecmp from the POSIX strings header, so "escape" and "ESCAPE" both give the
// Escape code. A null pointer and a name not in the table both give KEY_NONE, so callers cannot
// tell the two apart.
int FindKeyCodeByName(const char* name)
{
    if (name == nullptr) {
        return KEY_NONE;
    }
    for (const tKeyName& entry : kKeyNames) {
        if (strcasecmp(entry.sName, name) == 0) {
            return entry.iCode;
        }
    }
    return KEY_NONE;
}
