// The keys the guardian passes on, as the drawing saver takes them: the
// same records the program's own key map makes of SDL's events, and every
// key that types a character kept, whatever the layout.
#include <gtest/gtest.h>

#include "platform/guarded/guardian_keys.h"

// After gtest: X's headers define macros (None) that gtest's would meet.
#include <X11/X.h>
#include <X11/keysym.h>

namespace w16::guarded {
namespace {

TEST(GuardedKeys, RecordsBecomeTheKeysTheSaverKnows) {
    struct Case {
        const char* what;
        uint8_t kind;
        uint32_t keysym;
        uint16_t state;
        uint8_t character;
        WPARAM vk;  // 0: no key at all
        char typed;
        bool alt, control, shift, dead;
    };
    const Case cases[] = {
        {"a", guard::key_down, XK_a, 0, 'a', 'A', 'a', false, false, false, false},
        {"A with Shift", guard::key_down, XK_a, ShiftMask, 'A', 'A', 'A', false, false, true,
         false},
        {"its release", guard::key_up, XK_a, 0, 0, 'A', 0, false, false, false, false},
        {"Ctrl+A types nothing", guard::key_down, XK_a, ControlMask, 1, 'A', 0, false, true, false,
         false},
        {"Alt+F is a command", guard::key_down, XK_f, Mod1Mask, 'f', 'F', 'f', true, false, false,
         false},
        {"AltGr types", guard::key_down, XK_q, Mod5Mask, '@', 'Q', '@', false, false, false, false},
        {"Enter types no text", guard::key_down, XK_Return, 0, '\r', VK_RETURN, 0, false, false,
         false, false},
        {"F5", guard::key_down, XK_F5, 0, 0, VK_F5, 0, false, false, false, false},
        {"Escape", guard::key_down, XK_Escape, 0, 27, VK_ESCAPE, 0, false, false, false, false},
        {"left Ctrl", guard::key_down, XK_Control_L, 0, 0, VK_CONTROL, 0, false, false, false,
         false},
        {"a letter with no text is a dead key", guard::key_down, XK_e, 0, 0, 'E', 'e', false, false,
         false, true},
        {"a key without a code", guard::key_down, XK_dead_acute, 0, 0, 0, 0, false, false, false,
         false},
        // Punctuation is the US key that types it, so a password with it
        // can be typed to the drawing saver.
        {"a full stop", guard::key_down, XK_period, 0, '.', VK_OEM_PERIOD, '.', false, false, false,
         false},
        {"a minus", guard::key_down, XK_minus, 0, '-', VK_OEM_MINUS, '-', false, false, false,
         false},
        {"Shift+; types a colon", guard::key_down, XK_semicolon, ShiftMask, ':', VK_OEM_1, ':',
         false, false, true, false},
        {"a space", guard::key_down, XK_space, 0, ' ', VK_SPACE, ' ', false, false, false, false},
        // The unshifted symbols of other layouts' keys.
        {"the French !", guard::key_down, XK_exclam, 0, '!', '1', '!', false, false, false, false},
        {"the German +", guard::key_down, XK_plus, 0, '+', VK_OEM_PLUS, '+', false, false, false,
         false},
        {"the German <", guard::key_down, XK_less, 0, '<', VK_OEM_COMMA, '<', false, false, false,
         false},
        {"the German o umlaut", guard::key_down, XK_odiaeresis, 0, 0xf6, VK_OEM_8,
         static_cast<char>(0xf6), false, false, false, false},
        {"the French e acute, Shift held", guard::key_down, XK_eacute, ShiftMask, 0xc9, VK_OEM_8,
         static_cast<char>(0xc9), false, false, true, false},
        {"a Latin-1 key with no text is a dead key", guard::key_down, XK_odiaeresis, 0, 0, VK_OEM_8,
         0, false, false, false, true},
        {"the left Alt key pressed is Alt held", guard::key_down, XK_Alt_L, 0, 0, VK_MENU, 0, true,
         false, false, false},
        {"a keysym beyond Latin-1", guard::key_down, 0x10020ac, 0, 0, 0, 0, false, false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        guard::InputRecord record;
        record.kind = c.kind;
        record.keysym = c.keysym;
        record.state = c.state;
        record.character = c.character;
        const std::optional<KeyInput> key = key_of_record(record);
        if (c.vk == 0) {
            EXPECT_FALSE(key.has_value());
            continue;
        }
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->vk, c.vk);
        EXPECT_EQ(key->down, c.kind == guard::key_down);
        EXPECT_EQ(key->character, c.typed);
        EXPECT_EQ(key->alt, c.alt);
        EXPECT_EQ(key->control, c.control);
        EXPECT_EQ(key->shift, c.shift);
        EXPECT_EQ(key->dead, c.dead);
    }
}

}  // namespace
}  // namespace w16::guarded
