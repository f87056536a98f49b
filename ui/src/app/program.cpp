#include "quillet/ui/app/program.hpp"

#include <cstdio>

#include "quillet/base/log.hpp"
#include "quillet/base/remove_tree.hpp"
#include "quillet/engine/recorder.hpp"
#include "quillet/native/app_icon.hpp"
#include "quillet/ui/app/end_by_signal.hpp"
#include "quillet/ui/app/ended_runs.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/shortcuts/shortcut_handler.hpp"

namespace quillet::ui {

void remove_update_leftover(const std::filesystem::path& executable) {
    if (executable.empty())
        return;
    std::string leftover = executable.string();
    leftover += ".old";
    base::remove_tree(leftover);
}

gui::WindowOptions main_window_options() {
    gui::WindowOptions o;
    o.title = "Quillet";
    o.inner_size = {1400.0f, 860.0f};
    o.min_inner_size = {960.0f, 580.0f};
    o.decorated = false;
    o.accept_file_drops = true;
    return o;
}

namespace {

// Shows the icons the native glue decodes on this window while the application
// lives; removed before the window goes.
class IconSinkRegistration {
  public:
    explicit IconSinkRegistration(gui::Gui& gui) {
        native::set_app_icon_sink([&gui](const native::IconImage& image) {
            gui.set_window_icon(gui::WindowIcon{image.width, image.height, image.rgba});
        });
    }
    ~IconSinkRegistration() { native::set_app_icon_sink(nullptr); }
    IconSinkRegistration(const IconSinkRegistration&) = delete;
    IconSinkRegistration& operator=(const IconSinkRegistration&) = delete;
};

class AppHandler final : public gui::FrameHandler {
  public:
    AppHandler(std::unique_ptr<IconSinkRegistration> icon_sink, std::unique_ptr<App> app,
               bool& takes_left)
        : icon_sink_(std::move(icon_sink)), app_(std::move(app)), takes_left_(takes_left) {}
    void update(gui::Gui& gui) override { quillet::ui::update(*app_, gui); }
    gui::KeyDisposition take_key(gui::Gui& gui, const gui::KeyEvent& event) override {
        return take_app_key(*app_, gui, event);
    }
    bool end_by_signal(gui::Gui& /*gui*/) override {
        takes_left_ = quillet::ui::end_by_signal(*app_).failed > 0;
        return !takes_left_;
    }
    // The takes' last syncs outlive the application: only once its project,
    // history and engine have gone (and with them the files of discarded
    // takes) is it known which take files stay. The exit waits only for
    // those; the others' syncs guard nothing and end with the process.
    ~AppHandler() override {
        std::vector<engine::SyncingTake> syncing = std::move(app_->audio.syncing_takes);
        app_->audio.syncing_takes.clear();
        app_.reset();
        syncing = engine::takes_to_wait_for(std::move(syncing));
        if (!syncing.empty())
            base::log_info("quillet_ui::app", "the end waits for {} take(s) to reach the disk",
                           syncing.size());
    }

  private:
    // Declared first, so it outlives the application.
    std::unique_ptr<IconSinkRegistration> icon_sink_;
    std::unique_ptr<App> app_;
    // Set when a signal's end could not save every take of this run.
    bool& takes_left_;
};

}  // namespace

int run_program(const std::vector<std::string>& args, Clock::time_point started_at,
                const gui::LoopHooks& hooks) {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        remove_update_leftover(exe);

    base::install_logger();
    // What earlier runs that crashed or were killed left behind.
    const EndedRunsCleanup ended_runs = clean_up_after_ended_runs();
    bool takes_left = false;

    const auto result = gui::run_event_loop(
        main_window_options(),
        [&](gui::Gui& gui) -> std::unique_ptr<gui::FrameHandler> {
            // The sink is in place before the application sets its icon.
            auto icon_sink = std::make_unique<IconSinkRegistration>(gui);
            auto app = App::create(gui, started_at, args);
            report_ended_runs(*app, ended_runs);
            // The install replaces the program found here, resolved once at start.
            if (!ec)
                app->program_path = exe;
            return std::make_unique<AppHandler>(std::move(icon_sink), std::move(app), takes_left);
        },
        hooks);
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().c_str());
        return 1;
    }
    return takes_left ? kExitTakesLeft : 0;
}

}  // namespace quillet::ui
