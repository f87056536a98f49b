#include <SDL.h>
#include <gtest/gtest.h>

#include "sdl_keys.hpp"

namespace quillet::gui {
namespace {

// SDL's key press → the facade's key event, on a layout without AltGr (US) and
// on one with it (German: Right Alt is ISO_Level3_Shift, SDL still reports it
// as KMOD_RALT).
TEST(SdlKeys, ModifiersLocksAndAltGrByLayout) {
    const KeyboardLayout us{false};
    const KeyboardLayout de{true};
    struct Case {
        const char* name;
        SDL_Keycode code;
        Uint16 mod;
        KeyboardLayout layout;
        // Expected: ctrl, alt, shift, super, altgr.
        bool ctrl, alt, shift, super, altgr;
    };
    const Case cases[] = {
        {"Ctrl+Z", SDLK_z, KMOD_LCTRL, us, true, false, false, false, false},
        {"right Ctrl counts", SDLK_z, KMOD_RCTRL, us, true, false, false, false, false},
        {"Caps Lock and Num Lock are no modifiers", SDLK_s, KMOD_CAPS | KMOD_NUM, us, false, false,
         false, false, false},
        {"Caps Lock with Ctrl", SDLK_z, KMOD_CAPS | KMOD_LCTRL, us, true, false, false, false,
         false},
        {"left Alt is Alt everywhere", SDLK_l, KMOD_LALT, de, false, true, false, false, false},
        {"Right Alt is Alt on a layout without AltGr", SDLK_l, KMOD_RALT, us, false, true, false,
         false, false},
        {"Right Alt is AltGr on a layout with it", SDLK_q, KMOD_RALT, de, false, false, false,
         false, true},
        {"AltGr with Shift", SDLK_q, KMOD_RALT | KMOD_LSHIFT, de, false, false, true, false, true},
        {"SDL's mode key is AltGr on any layout", SDLK_l, KMOD_MODE, us, false, false, false, false,
         true},
        {"Super", SDLK_z, KMOD_LGUI | KMOD_LALT | KMOD_LCTRL, us, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        const auto e = key_event_from_sdl(c.code, c.mod, false, c.layout);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->modifiers.ctrl, c.ctrl) << c.name;
        EXPECT_EQ(e->modifiers.alt, c.alt) << c.name;
        EXPECT_EQ(e->modifiers.shift, c.shift) << c.name;
        EXPECT_EQ(e->modifiers.super, c.super) << c.name;
        EXPECT_EQ(e->altgr, c.altgr) << c.name;
        EXPECT_EQ(modifiers_from_sdl(c.mod, c.layout), e->modifiers) << c.name;
    }
}

TEST(SdlKeys, KeysOfTheLayout) {
    const KeyboardLayout us{};
    EXPECT_EQ(key_from_sdl(SDLK_F11), Key::F11);
    EXPECT_EQ(key_from_sdl(SDLK_SLASH), key_for_char('/'));
    EXPECT_EQ(key_from_sdl(SDLK_KP_ENTER), Key::Enter);
    // Keys that type a character beyond ASCII (ß, é) name no key of ours: what
    // they type arrives as text.
    EXPECT_FALSE(key_event_from_sdl(0xDF, 0, false, us));
    const auto repeat = key_event_from_sdl(SDLK_RIGHT, 0, true, us);
    ASSERT_TRUE(repeat);
    EXPECT_EQ(repeat->key, Key::Right);
    EXPECT_TRUE(repeat->repeat);
}

}  // namespace
}  // namespace quillet::gui
