#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "quillet/base/log.hpp"
#include "quillet/core/track.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/engine_actions.hpp"
#include "quillet/ui/menus/menu_texts.hpp"
#include "quillet/ui/text/texts.hpp"

extern char** environ;

namespace quillet::ui {

void set_status_message(App& app, std::string_view text, bool is_error) {
    app.status.text.assign(text);
    app.status.is_error = is_error;
    // The log keeps what the status line showed, for reports and for tests
    // that drive the real window.
    if (is_error)
        base::log_warn("quillet::status", "{}", text);
    else
        base::log_info("quillet::status", "{}", text);
}

void new_project(App& app) {
    const EngineReadout engine = read_engine(app);
    if (engine.recording)
        discard_recording(app);
    if (app.audio.engine)
        stop_and_rewind(app);
    const std::uint32_t rate = app.audio.engine
                                   ? std::max(app.audio.engine->device_rate, core::kMinSampleRate)
                                   : core::kFallbackSampleRate;
    app.project = core::Project(rate);
    // The old project's plug-ins go with it: a slot id of the next project
    // must never find the state of another project's plug-in.
    if (app.audio.au_registry)
        app.audio.au_registry->clear();
    clear_spectrogram_cache(app);
    app.timeline_view = TimelineView{};
    publish_snapshot(app);
    set_status_message(app, texts::kNewProjectCreated(app.language), false);
}

namespace {

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Web pages and local folders only: the opener must never be handed a file to
// run or a scheme that starts some other program.
bool may_open(std::string_view url) {
    if (starts_with_ci(url, "https://") || starts_with_ci(url, "http://"))
        return true;
    if (url.empty() || url.front() != '/')
        return false;
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(url), ec);
}

// Starts xdg-open with the URL as its only argument (no shell) and reaps it in
// the background; false when it could not be started.
bool spawn_opener(const std::string& url) {
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

void open_url(App& app, std::string_view url, std::string_view success_text) {
    const std::string target(url);
    if (may_open(target) && spawn_opener(target)) {
        set_status_message(app, success_text, false);
    } else {
        set_status_message(app, texts::kVisitUrl.format(app.language, target), false);
    }
}

std::uint64_t add_track(App& app, std::string name) {
    app.project.push_undo();
    const core::Track& track = app.project.tracks.push_back(
        core::Track::create(std::move(name), app.project.tracks.size()));
    const std::uint64_t id = track.id;
    app.project.mark_changed();
    return id;
}

void refresh_audio_devices(App& app) {
    app.output_devices = list_output_devices(app);
    app.input_devices = list_input_devices(app);
    // An open device dialog shows the fresh lists.
    if (app.pending_modal) {
        if (auto* dialog = std::get_if<AudioDevicesModal>(&*app.pending_modal)) {
            dialog->outputs = app.output_devices;
            dialog->inputs = app.input_devices;
        }
    }
}

}  // namespace quillet::ui
