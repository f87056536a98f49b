// The software update window, the rule that forces it while an update is
// required, and its body's five views.
//
// Index:
//   [SECTION] State
//   [SECTION] Requests
//   [SECTION] Views
//   [SECTION] Window
#include <fmt/format.h>

#include <algorithm>

#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/modal_host.hpp"
#include "quillet/ui/app/software_update.hpp"
#include "quillet/ui/chrome/chrome.hpp"
#include "quillet/ui/dialogs/update_dialog.hpp"
#include "quillet/ui/dialogs/update_texts.hpp"
#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/update/app_version.hpp"
#include "quillet/update/maker.hpp"

namespace quillet::ui {

// [SECTION] State ---------------------------------------------------------------

bool update_forced(const App& app) {
    // Forced only when a check result exists and marks the update as required, so before any check
    // has finished nothing is forced.
    return app.update_result && app.update_result->required;
}

// Picks one view by a fixed priority: a running install beats a running check, which beats a
// missing address, then an error, then an available update, and everything else counts as up to
// date. For example, if a check is running while an earlier error is still stored, the view is
// Checking, not Error. This function sets no buttons for Installing or Checking.
UpdateDialogModel update_dialog_model(const App& app) {
    UpdateDialogModel m;
    m.forced = update_forced(app);
    using B = UpdateButton;
    if (app.update_install_running) {
        m.view = UpdateView::Installing;
    } else if (app.update_check_running) {
        m.view = UpdateView::Checking;
    } else if (app.update_address_missing) {
        m.view = UpdateView::NoAddress;
        m.buttons = {B::Close};
    } else if (app.update_error) {
        m.view = UpdateView::Error;
        m.buttons = {B::TryAgain};
        // When the update is forced, Close is withheld, so the error view offers only Try Again
        // and the window cannot be dismissed from here.
        if (!m.forced)
            m.buttons.push_back(B::Close);
    } else if (app.update_result && app.update_result->update_available) {
        m.view = UpdateView::Available;
        // An installed update that waits for unsaved work saves it first.
        m.buttons = {app.update_restart ? B::SaveAndRestart : B::UpdateAndRestart};
        // The same rule applies here: Later is offered only for an optional update. The main
        // action is listed first, and available_view draws the list right to left, so it lands at
        // the right edge.
        if (!m.forced)
            m.buttons.push_back(B::Later);
    } else {
        // Also reached with no result, no error and nothing running, and when a result exists but
        // reports no update available.
        m.view = UpdateView::UpToDate;
        // button_row ignores this list for UpToDate and places these two buttons itself.
        m.buttons = {B::CheckAgain, B::Close};
    }
    return m;
}

// Puts the update modal in place of any other pending modal while an update is required. The
// holds_alternative test leaves an update modal that is already pending untouched, so repeated
// calls change nothing.
void force_required_update(App& app) {
    if (update_forced(app) &&
        !(app.pending_modal && std::holds_alternative<SoftwareUpdateModal>(*app.pending_modal))) {
        app.pending_modal = SoftwareUpdateModal{};
    }
}

// [SECTION] Requests ------------------------------------------------------------

UpdateRequests requests_of(UpdateButton button) {
    // Each button sets exactly one flag: Try Again and Check Again both re-run the check, and
    // Close and Later both dismiss.
    UpdateRequests r;
    switch (button) {
        case UpdateButton::TryAgain:
        case UpdateButton::CheckAgain:
            r.check_again = true;
            break;
        case UpdateButton::Close:
        case UpdateButton::Later:
            r.close = true;
            break;
        case UpdateButton::UpdateAndRestart:
            r.install = true;
            break;
        case UpdateButton::SaveAndRestart:
            r.save_and_restart = true;
            break;
    }
    return r;
}

// Acts on only one request per call, taking them in the order close, check, install, save, even if
// several flags are set. A close is ignored while the update is forced or an install is running,
// so the window stays open in those states.
void carry_out_update_requests(App& app, const UpdateRequests& r) {
    if (r.close) {
        if (!update_forced(app) && !app.update_install_running)
            app.pending_modal.reset();
    } else if (r.check_again) {
        start_update_check(app, true);
    } else if (r.install) {
        request_update_install(app);
    } else if (r.save_and_restart) {
        save_and_restart(app);
    }
}

// [SECTION] Views ---------------------------------------------------------------

std::string update_checksum_text(std::string_view sha, Language l) {
    // Finds the byte end of the first 12 characters. Each step takes one lead byte, then skips the
    // UTF-8 continuation bytes (top bits 10), so the cut never splits a sequence. For example, a
    // 64-character ASCII digest is cut at byte 12, and a shorter string is shown whole.
    std::size_t end = 0;
    for (int chars = 0; chars < 12 && end < sha.size(); ++chars) {
        ++end;
        while (end < sha.size() && (static_cast<unsigned char>(sha[end]) & 0xC0) == 0x80)
            ++end;
    }
    return texts::kUpdateChecksum.format(l, sha.substr(0, end));
}

std::string update_size_text(std::uint64_t bytes, Language l) {
    // A size of zero gives an empty string, so the version label is formatted with nothing where
    // the size would go.
    if (bytes == 0)
        return {};
    // Dividing by 1024*1024 gives MiB; for example, 15728640 bytes becomes 15.0.
    return texts::kUpdateSize.format(l, static_cast<double>(bytes) / 1048576.0);
}

namespace {

using gui::Color;
using gui::FontId;
using gui::Vec2;

constexpr float kWindowWidth = 420.0f;
// Width left free at the right of the scrolled notes so the wrapped lines stop short of the scroll
// bar.
constexpr float kScrollBarRoom = 14.0f;

std::string checking_text(Language l) {
    return texts::kUpdateChecking.format(l, update::kMakerDomain);
}

std::string_view button_text(UpdateButton b, Language l) {
    switch (b) {
        case UpdateButton::TryAgain:
            return texts::kUpdateTryAgain(l);
        case UpdateButton::Close:
            return texts::kUpdateClose(l);
        case UpdateButton::UpdateAndRestart:
            return texts::kUpdateAndRestart(l);
        case UpdateButton::SaveAndRestart:
            return texts::kUpdateSaveAndRestart(l);
        case UpdateButton::Later:
            return texts::kUpdateLater(l);
        case UpdateButton::CheckAgain:
            return texts::kUpdateCheckAgain(l);
    }
    // Reached only if b holds a value outside the listed cases; the button then has an empty
    // label.
    return {};
}

// Only the two restart actions count as main actions, and dialog_button gives them the accent fill
// with white text.
bool is_main_action(UpdateButton b) {
    return b == UpdateButton::UpdateAndRestart || b == UpdateButton::SaveAndRestart;
}

// Draws the button; true when clicked.
bool dialog_button(gui::Ui& ui, UpdateButton b, const ThemePalette& palette, Language l) {
    gui::ButtonLook look;
    look.font = FontId::proportional(12.5f);
    if (is_main_action(b)) {
        look.fill = palette.accent;
        look.stroke = palette.accent;
        look.text_color = Color::white();
    }
    look.padding = Vec2{12.0f, 5.0f};
    return ui.button(button_text(b, l), look).clicked;
}

// Shared by the card in the Available view and the card in the UpToDate view.
gui::FrameStyle card_frame(const gui::Gui& gui, const ThemePalette& palette) {
    gui::FrameStyle f;
    f.fill = gui.style().panel_fill;
    f.stroke = palette.border;
    f.stroke_width = 1.0f;
    f.rounding = 7.0f;
    f.inner_margin = {12.0f, 12.0f, 10.0f, 10.0f};
    return f;
}

// Vietnamese notes are used only when the language is Vietnamese and those notes are not empty.
// Every other case falls back to the English notes, and then to the built-in default text.
std::string_view release_notes(const update::UpdateCheckResult& r, Language l) {
    if (l == Language::Vietnamese && !r.notes_vi.empty())
        return r.notes_vi;
    if (!r.notes_en.empty())
        return r.notes_en;
    return texts::kUpdateDefaultNotes(l);
}

void spinner_row(gui::Ui& ui, std::string_view text, FontId font, Color color) {
    ui.horizontal([&](gui::Ui& row) {
        row.spinner(16.0f);
        row.label(text, font, color);
    });
}

// A row of buttons: the first on the left for the check views, the main
// action at the right edge for the card.
void button_row(gui::Ui& ui, const UpdateDialogModel& m, const ThemePalette& palette, Language l,
                UpdateRequests& out) {
    // ORs the clicked button's flags into out, so a click adds to the requests gathered earlier in
    // the frame instead of replacing them.
    auto take = [&](UpdateButton b) {
        const UpdateRequests r = requests_of(b);
        out.check_again |= r.check_again;
        out.close |= r.close;
        out.install |= r.install;
        out.save_and_restart |= r.save_and_restart;
    };
    // Only UpToDate uses its own layout. Every other view that calls this draws m.buttons left to
    // right in list order.
    if (m.view == UpdateView::UpToDate) {
        // "Check Again" on the left, "Close" at the right edge.
        ui.horizontal([&](gui::Ui& row) {
            if (dialog_button(row, UpdateButton::CheckAgain, palette, l))
                take(UpdateButton::CheckAgain);
            row.right_to_left([&](gui::Ui& right) {
                if (dialog_button(right, UpdateButton::Close, palette, l))
                    take(UpdateButton::Close);
            });
        });
        return;
    }
    ui.horizontal([&](gui::Ui& row) {
        for (UpdateButton b : m.buttons) {
            if (dialog_button(row, b, palette, l))
                take(b);
        }
    });
}

void available_view(gui::Ui& ui, const App& app, const UpdateDialogModel& m,
                    const ThemePalette& palette, Language l, UpdateRequests& out) {
    // This view is only chosen when update_result holds a value, so the dereference is always
    // valid here.
    const update::UpdateCheckResult& r = *app.update_result;
    if (m.forced) {
        gui::FrameStyle banner;
        banner.fill = palette.amber.with_alpha(30);
        banner.stroke = palette.amber;
        banner.stroke_width = 1.0f;
        banner.rounding = 6.0f;
        banner.inner_margin = {10.0f, 10.0f, 7.0f, 7.0f};
        ui.framed(banner, [&](gui::Ui& inner) {
            inner.label_wrapped(texts::kUpdateRequiredBanner(l), FontId::proportional(11.5f),
                                palette.amber);
        });
        ui.add_space(8.0f);
    }
    // Room for the notes: what the window may still grow to, less the rows
    // under them, so that the buttons always stay on screen.
    const float below = 12.0f + 36.0f + (app.update_install_message ? 8.0f + 40.0f : 0.0f) +
                        (app.update_install_hint ? 6.0f + 64.0f : 0.0f);
    // The card's fixed vertical parts above the notes. With the values shown, this sums to 47.
    const float header = 14.0f + 5.0f + 2 * 10.0f + 8.0f;
    // Example: with 500 available, no message and no hint, below is 48, so the notes get 500 - 48
    // - 47 = 405. If only 80 were available, the result would be -15, and the floor of 48 still
    // leaves a small scroll area.
    const float notes_room = std::max(ui.available_size().y - below - header, 48.0f);
    ui.framed(card_frame(ui.gui(), palette), [&](gui::Ui& card) {
        card.horizontal([&](gui::Ui& row) {
            row.label(texts::kUpdateLatestVersion.format(l, r.latest_version),
                      FontId::proportional(14.0f), palette.text);
            row.right_to_left([&](gui::Ui& right) {
                right.label(texts::kUpdateCurrentVersion.format(l, r.current_version,
                                                                update_size_text(r.size_bytes, l)),
                            FontId::proportional(10.5f), palette.text_faint);
            });
        });
        card.add_space(5.0f);
        const std::string_view notes = release_notes(r, l);
        const FontId notes_font = FontId::proportional(12.0f);
        const float width = card.available_size().x;
        const float height = card.gui().wrapped_text_size(notes, notes_font, width).y;
        // Notes that fit are drawn as they are; taller notes go into a scroll area exactly
        // notes_room high, so the rows below the card keep their place.
        if (height <= notes_room) {
            card.label_wrapped(notes, notes_font, palette.text_muted);
        } else {
            card.scroll_area("release_notes", {width, notes_room}, [&](gui::Ui& inner) {
                // The lines end short of the scroll bar.
                const gui::Rect area = inner.max_rect();
                // The child keeps the area's full height but ends kScrollBarRoom short of its
                // right side.
                inner.child({area.min, {area.max.x - kScrollBarRoom, area.max.y}},
                            gui::Layout::top_down(), [&](gui::Ui& text) {
                                text.label_wrapped(notes, notes_font, palette.text_muted);
                            });
            });
        }
    });
    // The message and the hint each appear only when set. Their spacing and height match the 8 +
    // 40 and 6 + 64 already reserved in below.
    if (app.update_install_message) {
        ui.add_space(8.0f);
        ui.label_wrapped(*app.update_install_message, FontId::proportional(11.5f), palette.green);
    }
    if (app.update_install_hint) {
        ui.add_space(6.0f);
        ui.label_wrapped(*app.update_install_hint, FontId::proportional(11.5f), palette.text_muted);
    }
    ui.add_space(12.0f);
    ui.horizontal([&](gui::Ui& row) {
        row.label(update_checksum_text(r.sha256, l), FontId::proportional(10.0f),
                  palette.text_faint);
        row.right_to_left([&](gui::Ui& right) {
            // From the right edge: the main action, then "Later".
            for (UpdateButton b : m.buttons) {
                if (dialog_button(right, b, palette, l)) {
                    // Only install, save and close are merged here, because the Available view
                    // never lists a check button.
                    const UpdateRequests req = requests_of(b);
                    out.install |= req.install;
                    out.save_and_restart |= req.save_and_restart;
                    out.close |= req.close;
                }
            }
        });
    });
}

}  // namespace

// Builds the model once and draws the body for its view. Clicks are only recorded in out; the
// caller acts on them after drawing.
void show_update_dialog(App& app, gui::Ui& ui, UpdateRequests& out) {
    const Language l = app.language;
    const ThemePalette& palette = app.palette;
    const UpdateDialogModel m = update_dialog_model(app);
    switch (m.view) {
        case UpdateView::Installing:
            // Installing and Checking draw no buttons, so nothing can be requested while they are
            // shown.
            spinner_row(ui, texts::kUpdateInstalling(l), FontId::proportional(12.5f), palette.text);
            ui.add_space(6.0f);
            ui.label_wrapped(texts::kUpdateInstallingHint(l), FontId::proportional(11.5f),
                             palette.text_faint);
            break;
        case UpdateView::Checking:
            spinner_row(ui, checking_text(l), FontId::proportional(12.5f), palette.text_muted);
            break;
        case UpdateView::NoAddress:
            ui.label_wrapped(texts::kNoUpdateAddress(l), FontId::proportional(12.0f),
                             palette.text_muted);
            ui.add_space(12.0f);
            button_row(ui, m, palette, l, out);
            break;
        case UpdateView::Error:
            // The Error view is only chosen when update_error is set, so this dereference is
            // valid.
            ui.label_wrapped(*app.update_error, FontId::proportional(12.0f), palette.red);
            ui.add_space(12.0f);
            button_row(ui, m, palette, l, out);
            break;
        case UpdateView::Available:
            available_view(ui, app, m, palette, l, out);
            break;
        case UpdateView::UpToDate:
            ui.framed(card_frame(ui.gui(), palette), [&](gui::Ui& card) {
                card.label(texts::kUpToDateHeading(l), FontId::proportional(13.5f), palette.text);
                card.add_space(3.0f);
                // Shows the running app's own version, not the version from any check result.
                card.label(texts::kUpToDateVersion.format(l, update::kAppVersion),
                           FontId::proportional(11.5f), palette.text_faint);
            });
            ui.add_space(12.0f);
            button_row(ui, m, palette, l, out);
            break;
    }
}

// [SECTION] Window --------------------------------------------------------------

void show_update_window(App& app, gui::Gui& gui) {
    const bool forced = update_forced(app);
    const gui::Rect screen = gui.screen_rect();
    // Below the menu row, which stays usable while an update is forced.
    const gui::Rect below_menu{{screen.min.x, screen.min.y + kMenuRowHeight}, screen.max};
    // The scrim is drawn only while the update is forced. It covers everything below the menu row,
    // so the menus stay usable.
    if (forced)
        gui.scrim("quillet_force_update_scrim", below_menu, Color::black_alpha(168));
    gui::DialogWindow window;
    const std::string title(texts::kSoftwareUpdateTitle(app.language));
    window.title = title;
    window.id = "software_update";
    window.width = kWindowWidth;
    // The window has no close control of its own; it can only be dismissed through Close or Later,
    // and carry_out_update_requests refuses that while the update is forced.
    window.closable = false;
    window.offset = {0.0f, -20.0f};
    // Keeps the window inside the area below the menu row.
    window.bounds = below_menu;
    window.stays_below_later_windows = true;
    window.font = gui.style().text.body;
    gui::FrameStyle frame;
    frame.fill = app.palette.surface;
    frame.stroke = app.palette.border;
    frame.stroke_width = 1.0f;
    frame.rounding = 10.0f;
    frame.inner_margin = {18.0f, 18.0f, 16.0f, 16.0f};
    window.frame = frame;
    UpdateRequests requests;
    gui.dialog_window(window, [&](gui::Ui& ui) { show_update_dialog(app, ui, requests); });
    // Requests are applied only after dialog_window returns, so pending_modal and the update state
    // change only once the whole body has been drawn.
    carry_out_update_requests(app, requests);
}

}  // namespace quillet::ui
