// quillet-bench startup: how long the program takes to show its first frame,
// against a bare SDL + OpenGL window in the same run, and what an idle window
// costs.
//
// Each start is a fresh process of this program (re-run with "--child ..."),
// timed from just before it is spawned to just after its first frame was handed
// to the display, under a private Xvfb display. Started: English, not a first
// run; the first-run start (quick setup, every language's fonts) and the
// Japanese start are printed apart. The idle frame is the interface thread's
// CPU for update plus render data (no GPU), headless; the idle process is the
// real program's CPU over 30 s.
#include <GL/gl.h>
#include <SDL.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_case.hpp"
#include "quillet/gui/gui.hpp"
#include "quillet/ui/app/app.hpp"
#include "quillet/ui/app/frame.hpp"
#include "quillet/ui/app/program.hpp"

extern char** environ;

namespace quillet::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A loopback port nothing listens on: the program's update check fails at once
// and reaches no server.
constexpr const char* kNoUpdateServer = "http://127.0.0.1:9/quillet/latest.json";

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double process_cpu_ms() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

void write_line(const std::string& path, const std::string& line) {
    std::ofstream(path) << line << "\n";
}

// ---- children ----

// The baseline: SDL video, a borderless OpenGL 3.3 core window of the same
// size, one cleared frame presented.
int child_bare(const std::string& out, double idle_seconds) {
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* w =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1400, 860,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_BORDERLESS);
    SDL_GLContext gl = SDL_GL_CreateContext(w);
    SDL_GL_MakeCurrent(w, gl);
    SDL_GL_SetSwapInterval(1);
    glViewport(0, 0, 1400, 860);
    glClearColor(0.9f, 0.9f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(w);
    glFinish();
    const std::int64_t presented = now_ns();
    if (idle_seconds > 0) {
        const double cpu0 = process_cpu_ms();
        const auto until = Clock::now() + std::chrono::duration<double>(idle_seconds);
        SDL_Event e;
        while (Clock::now() < until)
            SDL_WaitEventTimeout(&e, 100);
        write_line(out, std::to_string(process_cpu_ms() - cpu0));
    } else {
        write_line(out, std::to_string(presented));
    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

// The real program; reports its first present, or its CPU over an idle span.
int child_app(const std::string& out, double idle_seconds) {
    const auto started = Clock::now();
    double cpu0 = 0.0;
    Clock::time_point idle_from;
    gui::LoopHooks hooks;
    hooks.after_present = [&](std::uint64_t frame) {
        if (idle_seconds <= 0) {
            if (frame == 0) {
                // The frame is handed over; wait until the display has it.
                glFinish();
                write_line(out, std::to_string(now_ns()));
            }
            return false;
        }
        // Idle from the third frame on (fonts settled), then measure.
        if (frame == 2) {
            cpu0 = process_cpu_ms();
            idle_from = Clock::now();
        }
        if (frame > 2 && Clock::now() - idle_from >= std::chrono::duration<double>(idle_seconds)) {
            const double secs = std::chrono::duration<double>(Clock::now() - idle_from).count();
            write_line(out, std::to_string((process_cpu_ms() - cpu0) * idle_seconds / secs));
            return false;
        }
        return true;
    };
    return ui::run_program({"quillet"}, started, hooks);
}

// ---- parent ----

struct Env {
    std::string display;
    fs::path dir;
};

// Runs this program as a child and returns what it wrote.
std::optional<std::string> run_child(const Env& env, const std::vector<std::string>& args,
                                     const fs::path& config, std::int64_t* spawned_ns) {
    // Each child writes its own file: two run side by side in the idle measurement.
    static std::atomic<int> counter{0};
    const fs::path out = env.dir / ("child" + std::to_string(counter++) + ".out");
    fs::remove(out);
    std::vector<std::string> argv_s = {"/proc/self/exe", "startup", "--child"};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    argv_s.push_back(out.string());
    std::vector<char*> argv;
    for (auto& a : argv_s)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The update check of each start reaches no server: a closed loopback port.
    std::vector<std::string> env_s = {
        "DISPLAY=" + env.display, "XDG_CONFIG_HOME=" + config.string(), "QUILLET_LOG=error",
        "LIBGL_ALWAYS_SOFTWARE=1", std::string("QUILLET_UPDATE_URL=") + kNoUpdateServer};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v(*e);
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
            v.rfind("QUILLET_LOG=", 0) == 0 || v.rfind("QUILLET_UPDATE_URL=", 0) == 0) {
            continue;
        }
        env_s.push_back(v);
    }
    std::vector<char*> envp;
    for (auto& e : env_s)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    if (spawned_ns != nullptr)
        *spawned_ns = now_ns();
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return std::nullopt;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(out);
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    return line;
}

std::optional<double> first_present_ms(const Env& env, const std::string& kind,
                                       const fs::path& config) {
    std::int64_t spawned = 0;
    const auto line = run_child(env, {kind, "0"}, config, &spawned);
    if (!line)
        return std::nullopt;
    return (std::stoll(*line) - spawned) / 1e6;
}

fs::path config_dir(const Env& env, const std::string& name, const char* language) {
    const fs::path dir = env.dir / name;
    fs::create_directories(dir / "quillet");
    if (language != nullptr) {
        std::ofstream(dir / "quillet" / "language.txt") << language;
        std::ofstream(dir / "quillet" / "tour_seen_v1.txt") << "1";
    }
    return dir;
}

// The best of `runs` starts (the least disturbed one on a shared machine); a
// first start of each kind warms the file and shader caches.
double best_start(const Env& env, const std::string& kind, const fs::path& config, int runs) {
    first_present_ms(env, kind, config);
    double best = -1.0;
    for (int i = 0; i < runs; ++i) {
        if (auto ms = first_present_ms(env, kind, config); ms && (best < 0 || *ms < best))
            best = *ms;
    }
    return best;
}

// The interface thread's CPU for one idle frame: update and render data.
double idle_frame_cpu_ms(const Env& env) {
    const fs::path config = config_dir(env, "frame", "en");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("QUILLET_UPDATE_URL", kNoUpdateServer, 1);
    auto gui = gui::Gui::create_headless({1400, 860});
    auto app = ui::App::create(*gui, Clock::now(), {"quillet"});
    auto frame = [&] {
        gui::FrameInput input;
        input.frame_seconds = 1.5f;
        gui->begin_frame(input, {1400, 860}, false);
        ui::update(*app, *gui);
        gui->end_frame();
    };
    for (int i = 0; i < 20; ++i)
        frame();
    const int n = 500;
    const double t0 = thread_cpu_ms();
    for (int i = 0; i < n; ++i)
        frame();
    return (thread_cpu_ms() - t0) / n;
}

int run(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "--child" && args.size() >= 4) {
        const double idle = std::stod(args[2]);
        return args[1] == "bare" ? child_bare(args[3], idle) : child_app(args[3], idle);
    }
    Env env;
    char tmpl[] = "/tmp/quillet-bench-startup-XXXXXX";
    env.dir = mkdtemp(tmpl);
    // A private display; Xvfb picks a free number and writes it to fd 3.
    const fs::path display_file = env.dir / "display";
    const std::string cmd = "Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>" +
                            display_file.string() + " >/dev/null 2>&1 & echo $!";
    FILE* p = popen(cmd.c_str(), "r");
    int xvfb_pid = 0;
    if (p == nullptr || std::fscanf(p, "%d", &xvfb_pid) != 1) {
        fmt::print("could not start Xvfb\n");
        return 1;
    }
    pclose(p);
    for (int i = 0; i < 100 && (!fs::exists(display_file) || fs::file_size(display_file) == 0);
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::ifstream(display_file) >> env.display;
    env.display = ":" + env.display;

    const int runs = 7;
    const double bare = best_start(env, "bare", config_dir(env, "bare", "en"), runs);
    const double app = best_start(env, "app", config_dir(env, "english", "en"), runs);
    const double first = best_start(env, "app", config_dir(env, "first", nullptr), runs);
    const double cjk = best_start(env, "app", config_dir(env, "japanese", "ja"), runs);
    print_figure("bare_window_first_present", bare, "ms");
    print_figure("app_first_present", app, "ms");
    print_figure("app_first_run_first_present", first, "ms");
    print_figure("app_japanese_first_present", cjk, "ms");

    print_figure("idle_frame_cpu", idle_frame_cpu_ms(env), "ms");

    // 30 s idle, the program and the bare window side by side.
    const fs::path idle_config = config_dir(env, "idle", "en");
    std::optional<std::string> app_idle;
    std::thread t([&] { app_idle = run_child(env, {"app", "30"}, idle_config, nullptr); });
    const auto bare_idle =
        run_child(env, {"bare", "30"}, config_dir(env, "bare_idle", "en"), nullptr);
    t.join();
    print_figure("idle_process_cpu_30s", app_idle ? std::stod(*app_idle) : -1.0, "ms");
    print_figure("bare_window_idle_cpu_30s", bare_idle ? std::stod(*bare_idle) : -1.0, "ms");

    kill(xvfb_pid, SIGTERM);
    fs::remove_all(env.dir);
    print_result(app - bare, "ms");
    return 0;
}

QUILLET_BENCH_CASE("startup", "first presented frame vs a bare SDL+OpenGL window; idle CPU", run);

}  // namespace
}  // namespace quillet::bench
