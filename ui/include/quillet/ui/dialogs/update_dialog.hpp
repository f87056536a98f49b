// The software update dialog: which of its views the updater state shows,
// with which buttons, and what its requests do. The body draws from this and
// changes nothing itself; the update window carries out its requests after it.
//
// While an update is required the dialog is forced: it comes back every frame
// over a scrim, cannot be closed, and offers no way past the update. The scrim
// and the window leave the menu row free, so saving and quitting stay possible.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/ui/app/preferences.hpp"

namespace quillet::gui {
class Ui;
}

namespace quillet::ui {

struct App;

enum class UpdateView : std::uint8_t {
    Installing,
    Checking,
    // This build has no update address: nothing was checked.
    NoAddress,
    Error,
    Available,
    UpToDate,
};

enum class UpdateButton : std::uint8_t {
    TryAgain,
    Close,
    UpdateAndRestart,
    SaveAndRestart,
    Later,
    CheckAgain,
};

struct UpdateDialogModel {
    UpdateView view = UpdateView::UpToDate;
    // Left to right as drawn.
    std::vector<UpdateButton> buttons;
    bool forced = false;
};

// An update is required: the last result says so.
bool update_forced(const App& app);
UpdateDialogModel update_dialog_model(const App& app);

// What the body's buttons asked for in one frame.
struct UpdateRequests {
    bool check_again = false;
    bool close = false;
    bool install = false;
    bool save_and_restart = false;
};
UpdateRequests requests_of(UpdateButton button);

// Close (ignored while forced or installing), else a manual check, else the
// install (only with a result that has a download address, and none running),
// else the save before the restart of an installed update.
void carry_out_update_requests(App& app, const UpdateRequests& requests);

// "SHA-256: {}…" with the first 12 characters (not bytes) of the checksum.
std::string update_checksum_text(std::string_view sha256, Language language);
// " · 15.0 MB" after the running version; empty for a size of 0.
std::string update_size_text(std::uint64_t bytes, Language language);

// The body of the update window: the view of the updater state; clicks become
// requests.
void show_update_dialog(App& app, gui::Ui& ui, UpdateRequests& requests);

}  // namespace quillet::ui
