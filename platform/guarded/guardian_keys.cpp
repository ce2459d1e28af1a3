/*
 * Turns a key record into the input the program understands, in two steps: the keysym picks a
 * virtual-key code, then the modifier mask and typed character fill in the rest. Character ranges
 * are computed and the other keys looked up in a table; a keysym found in neither yields 0, and
 * the record is dropped.
 */
#include "platform/guarded/guardian_keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include "platform/user/input.h"

namespace w16::guarded {
namespace {

struct KeyPair {
    uint32_t keysym;
    WPARAM vk;
};

// The keys beyond the characters and the function and keypad digit ranges.
constexpr KeyPair key_pairs[] = {
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Escape, VK_ESCAPE},
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_ISO_Level3_Shift, VK_MENU},
    {XK_Mode_switch, VK_MENU},
    {XK_Caps_Lock, VK_CAPITAL},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL},
    {XK_Pause, VK_PAUSE},
    {XK_Print, VK_SNAPSHOT},
    {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},
    {XK_Home, VK_HOME},
    {XK_End, VK_END},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_Left, VK_LEFT},
    {XK_Right, VK_RIGHT},
    {XK_Up, VK_UP},
    {XK_Down, VK_DOWN},
    {XK_Clear, VK_CLEAR},
    {XK_Help, VK_HELP},
    {XK_KP_0, VK_NUMPAD0},
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},
};

// The US key that types an ASCII punctuation character, shifted or not.
WPARAM us_punctuation_key(uint32_t c) {
    // Both characters of a key give the same code, since shift is reported separately. Together
    // the cases cover all printable ASCII except letters and digits, which the caller handles
    // first.
    switch (c) {
        case ' ':
            return VK_SPACE;
        case '-':
        case '_':
            return VK_OEM_MINUS;
        case '=':
        case '+':
            return VK_OEM_PLUS;
        case '[':
        case '{':
            return VK_OEM_4;
        case ']':
        case '}':
            return VK_OEM_6;
        case '\\':
        case '|':
            return VK_OEM_5;
        case ';':
        case ':':
            return VK_OEM_1;
        case '\'':
        case '"':
            return VK_OEM_7;
        case '`':
        case '~':
            return VK_OEM_3;
        case ',':
        case '<':
            return VK_OEM_COMMA;
        case '.':
        case '>':
            return VK_OEM_PERIOD;
        case '/':
        case '?':
            return VK_OEM_2;
        case ')':
            // Digit keys have their ASCII digit as virtual-key code, so '!' gives '1', the key it
            // shares on a US keyboard.
            return '0';
        case '!':
            return '1';
        case '@':
            return '2';
        case '#':
            return '3';
        case '$':
            return '4';
        case '%':
            return '5';
        case '^':
            return '6';
        case '&':
            return '7';
        case '*':
            return '8';
        case '(':
            return '9';
        default:
            return 0;
    }
}

}  // namespace

// The order matters: letters and digits lie inside the 0x20-0x7e range and must be taken out
// before the punctuation lookup, which would answer 0 for them. 'q' (0x71) becomes 'Q' (0x51), the
// code of that key.
WPARAM virtual_key_of_keysym(uint32_t keysym) {
    // Latin-1 keysyms are their characters.
    if (keysym >= 'a' && keysym <= 'z') return static_cast<WPARAM>('A' + (keysym - 'a'));
    if ((keysym >= 'A' && keysym <= 'Z') || (keysym >= '0' && keysym <= '9')) return keysym;
    if (keysym >= 0x20 && keysym < 0x7f) return us_punctuation_key(keysym);
    if (keysym >= 0xa0 && keysym <= 0xff) return VK_OEM_8;
    if (keysym >= XK_F1 && keysym <= XK_F12) return static_cast<WPARAM>(VK_F1 + (keysym - XK_F1));
    // By offset: XK_KP_3 gives VK_NUMPAD0 + 1 + 2, keypad 3. XK_KP_0 is in the table.
    if (keysym >= XK_KP_1 && keysym <= XK_KP_9) {
        return static_cast<WPARAM>(VK_NUMPAD0 + 1 + (keysym - XK_KP_1));
    }
    for (const KeyPair& pair : key_pairs)
        if (pair.keysym == keysym) return pair.vk;
    return 0;
}

std::optional<KeyInput> key_of_record(const guard::InputRecord& record) {
    KeyInput key;
    key.vk = virtual_key_of_keysym(record.keysym);
    if (key.vk == 0) return std::nullopt;
    key.down = record.kind == guard::key_down;
    // X reports the modifiers as they were before the event, so pressing Alt itself comes without
    // Mod1Mask and has to be recognised by its keysym.
    const bool alt_key = record.keysym == XK_Alt_L || record.keysym == XK_Meta_L ||
                         record.keysym == XK_Alt_R || record.keysym == XK_Meta_R;
    key.alt = (record.state & Mod1Mask) != 0 || (alt_key && key.down);
    key.shift = (record.state & ShiftMask) != 0;
    key.control = (record.state & ControlMask) != 0;
    // A release types nothing, so its character stays unset.
    if (!key.down) return key;
    // Control characters are not typed text.
    const unsigned char typed = record.character;
    key.character = typed >= 32 && typed != 127 ? static_cast<char>(typed) : 0;
    if (key.character == 0) {
        // The accent a dead key shows: the key's symbol (lower case, as
        // the keys of letters are named).
        const uint32_t symbol = record.keysym >= 'A' && record.keysym <= 'Z'
                                    ? record.keysym - 'A' + 'a'
                                    : record.keysym;
        mark_untyped(&key, symbol);
    } else if ((record.state & Mod5Mask) != 0 && (record.state & Mod1Mask) == 0) {
        // AltGr combinations type characters; they are not Alt commands.
        key.alt = false;
        // With '@' typed by AltGr+Q the character stays and the modifiers go. If Mod1Mask is set
        // as well, this branch is not taken and the key remains an Alt combination.
        key.control = false;
    }
    return key;
}

}  // namespace w16::guarded
