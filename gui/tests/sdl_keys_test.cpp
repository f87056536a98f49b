#include <SDL.h>
#include <gtest/gtest.h>

#include "sdl_keys.hpp"

namespace quillet::gui {
namespace {

TEST(SdlKeys, AltGrAndLockKeysAreNoModifiers) {
    // AltGr (SDL's mode key) types characters: it is no Alt. Caps Lock and Num
    // Lock change what a key types, never which command it runs.
    EXPECT_TRUE(modifiers_from_sdl(KMOD_MODE).none());
    EXPECT_TRUE(modifiers_from_sdl(KMOD_RALT).alt);
    Modifiers ctrl_only;
    ctrl_only.ctrl = true;
    EXPECT_EQ(modifiers_from_sdl(KMOD_CAPS | KMOD_NUM | KMOD_LCTRL), ctrl_only);
    EXPECT_EQ(key_from_sdl(SDLK_F11), Key::F11);
    EXPECT_EQ(key_from_sdl(SDLK_SLASH), key_for_char('/'));
}

}  // namespace
}  // namespace quillet::gui
