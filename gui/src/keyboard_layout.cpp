// AltGr on X11. SDL reports AltGr as Right Alt (KMOD_RALT) on X11, so AltGr+L,
// which types "ł" on a Polish or German layout, would look like Alt+L. The X
// keymap tells them apart: on a layout with AltGr the physical Right Alt key
// (XKB's key name "RALT") is bound to ISO_Level3_Shift or Mode_switch; on a
// plain US layout it is Alt_R.
#include <cstring>

#include "quillet/base/log.hpp"
#include "sdl_keys.hpp"

// Last: Xlib's macros (CursorShape, None, Status) would clash with our names.
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace quillet::gui {
namespace {

constexpr std::string_view kLog = "quillet_ui::keyboard";

bool is_altgr_keysym(KeySym sym) {
    return sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch;
}

// The keycode XKB names "RALT", or 0.
KeyCode right_alt_keycode(Display* display) {
    XkbDescPtr desc = XkbGetMap(display, 0, XkbUseCoreKbd);
    if (desc == nullptr)
        return 0;
    KeyCode found = 0;
    if (XkbGetNames(display, XkbKeyNamesMask, desc) == Success && desc->names != nullptr &&
        desc->names->keys != nullptr) {
        for (int kc = desc->min_key_code; kc <= desc->max_key_code; ++kc) {
            if (std::strncmp(desc->names->keys[kc].name, "RALT", XkbKeyNameLength) == 0) {
                found = static_cast<KeyCode>(kc);
                break;
            }
        }
    }
    XkbFreeKeyboard(desc, 0, True);
    return found;
}

bool x11_right_alt_is_altgr(Display* display) {
    if (const KeyCode ralt = right_alt_keycode(display); ralt != 0)
        return is_altgr_keysym(XkbKeycodeToKeysym(display, ralt, 0, 0));
    // Without key names: a layout that binds no key to Alt_R but one to the
    // third level or the group switch has its AltGr where Right Alt was.
    return XKeysymToKeycode(display, XK_Alt_R) == 0 &&
           (XKeysymToKeycode(display, XK_ISO_Level3_Shift) != 0 ||
            XKeysymToKeycode(display, XK_Mode_switch) != 0);
}

}  // namespace

KeyboardLayout read_keyboard_layout(SDL_Window* window) {
    KeyboardLayout layout;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11 && info.info.x11.display != nullptr) {
        layout.right_alt_is_altgr = x11_right_alt_is_altgr(info.info.x11.display);
    } else {
        layout.right_alt_is_altgr = SDL_GetKeyFromScancode(SDL_SCANCODE_RALT) == SDLK_MODE;
    }
    base::log_info(kLog, "keyboard layout: Right Alt is {}",
                   layout.right_alt_is_altgr ? "AltGr" : "Alt");
    return layout;
}

}  // namespace quillet::gui
