// File dialogs through zenity, with the in-app dialog where zenity is missing.
#include "quillet/ui/dialogs/file_dialog.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "file_dialog_session.hpp"
#include "quillet/base/log.hpp"

// Passed to `posix_spawn` so zenity inherits this process's environment.
extern char** environ;

namespace quillet::ui {
namespace {

namespace fs = std::filesystem;

// Separates the paths of a multiple choice: a character no sane file name holds
// (a new line may appear in a name; this may not on any desktop that shows it).
constexpr char kPathSeparator = '\x1f';

// Changes only the bytes a to z; other bytes, including multi-byte UTF-8, pass through unchanged.
// "wav" becomes "WAV".
std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Waits for zenity, reads its answer and wakes the window.
void wait_for_desktop_dialog(std::shared_ptr<DesktopDialogRun> run, int output_fd,
                             gui::RepaintHandle repaint) {
    std::string output;
    char buffer[4096];
    // Reads until end of file; any error other than an interrupted call also ends the loop.
    for (;;) {
        const ssize_t n = ::read(output_fd, buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(output_fd);
    // Learn that it ended without reaping it, so the pid cannot be reused
    // while the session may still signal it.
    siginfo_t info{};
    // `exited` is only set after this wait. The destructor tests it under the same lock before
    // `kill`, so it signals a pid that still names this process or its unreaped zombie.
    while (::waitid(P_PID, static_cast<id_t>(run->pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    {
        std::lock_guard lock(run->lock);
        run->exited = true;
    }
    int status = 0;
    // Reaping after `exited` is set means the pid is freed only once the session will no longer
    // signal it.
    while (::waitpid(run->pid, &status, 0) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard lock(run->lock);
        // For example, a cancel gives 1, and a death by SIGTERM gives -1.
        run->exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run->output = std::move(output);
        run->finished = true;
    }
    // Wakes the window so a frame runs and can collect the answer with `take_desktop_answer`.
    repaint.request_repaint();
}

// Starts zenity; null when it could not start.
std::shared_ptr<DesktopDialogRun> start_desktop_dialog(const fs::path& program,
                                                       const FileDialogRequest& request,
                                                       const gui::RepaintHandle& repaint) {
    int fds[2];
    // O_CLOEXEC keeps both ends out of zenity. The dup2 copy onto fd 1 does not carry the flag, so
    // only its stdout stays open.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return nullptr;
    std::vector<std::string> args = zenity_arguments(request);
    // argv[0] is the bare name, while `program` gives the full path to run.
    args.insert(args.begin(), "zenity");
    std::vector<char*> argv;
    // These pointers point into `args`, which lives until after the spawn.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdin is /dev/null so zenity never reads from this process's input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // The toolkit's warnings about the dialog's parent window are no news.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // `posix_spawn` returns the error number itself rather than setting errno.
    if (spawned != 0) {
        ::close(fds[0]);
        base::log_warn("quillet::ui", "could not start {}: {}", program.string(),
                       std::strerror(spawned));
        return nullptr;
    }
    auto run = std::make_shared<DesktopDialogRun>();
    run->pid = pid;
    // The detached thread holds its own share of `run` and owns the read end, so it outlives a
    // session that ends first.
    std::thread(wait_for_desktop_dialog, run, fds[0], repaint).detach();
    return run;
}

// The in-app dialog starts in the home folder, as the desktop's dialogs do.
fs::path starting_folder() {
    std::error_code ec;
    if (const char* home = std::getenv("HOME"); home && fs::is_directory(home, ec))
        return home;
    // When this also fails, `ec` is set and the path is empty, which the in-app dialog takes as
    // the working folder.
    return fs::current_path(ec);
}

}  // namespace

FileDialogSession::~FileDialogSession() {
    if (!desktop)
        return;
    std::lock_guard lock(desktop->lock);
    // Read under the lock the waiter uses to set `exited`, so a process already known to have
    // ended is not signalled.
    if (!desktop->exited)
        ::kill(desktop->pid, SIGTERM);
}

std::vector<std::string> zenity_arguments(const FileDialogRequest& request) {
    std::vector<std::string> args{"--file-selection", "--title=" + request.title};
    switch (request.kind) {
        case FileDialogKind::OpenFile:
            break;
        case FileDialogKind::OpenFiles:
            args.push_back("--multiple");
            // Paths of a multiple choice are split on `kPathSeparator` by `parse_zenity_output`.
            args.push_back(std::string("--separator=") + kPathSeparator);
            break;
        case FileDialogKind::SaveFile:
            args.push_back("--save");
            // With this flag zenity asks before overwriting, so the caller gets no second prompt
            // from zenity's answer.
            args.push_back("--confirm-overwrite");
            if (!request.proposed_name.empty())
                args.push_back("--filename=" + request.proposed_name);
            break;
        case FileDialogKind::ChooseFolder:
            args.push_back("--directory");
            break;
    }
    // A filter is not passed for a folder choice.
    if (request.filter && request.kind != FileDialogKind::ChooseFolder) {
        std::string patterns;
        for (const std::string& ext : request.filter->extensions) {
            // Extensions {"wav", "flac"} with filter name Audio give "--file-filter=Audio | *.wav
            // *.WAV *.flac *.FLAC".
            for (const std::string& form : {ext, upper_ascii(ext)}) {
                if (!patterns.empty())
                    patterns += ' ';
                patterns += "*." + form;
            }
        }
        args.push_back("--file-filter=" + request.filter->name + " | " + patterns);
    }
    return args;
}

std::vector<fs::path> parse_zenity_output(std::string_view output, FileDialogKind kind) {
    // Only one trailing new line is stripped; a new line inside a name is kept.
    if (!output.empty() && output.back() == '\n')
        output.remove_suffix(1);
    std::vector<fs::path> paths;
    if (output.empty())
        return paths;
    // Single-path kinds take the whole output as one path, without splitting.
    if (kind != FileDialogKind::OpenFiles) {
        paths.emplace_back(std::string(output));
        return paths;
    }
    std::size_t start = 0;
    // The `<=` lets the piece after the last separator be read. Empty pieces are skipped, so
    // "a<sep><sep>b" gives a and b.
    while (start <= output.size()) {
        std::size_t end = output.find(kPathSeparator, start);
        if (end == std::string_view::npos)
            end = output.size();
        if (end > start)
            paths.emplace_back(std::string(output.substr(start, end - start)));
        start = end + 1;
    }
    return paths;
}

std::optional<fs::path> find_on_path(std::string_view name) {
    const char* path = std::getenv("PATH");
    // Names with a slash are not searched for, and neither is anything when PATH is unset.
    if (!path || name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;
    const std::string_view dirs(path);
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string_view::npos)
            end = dirs.size();
        const std::string_view dir = dirs.substr(start, end - start);
        // An empty PATH entry stands for the current directory.
        const fs::path candidate = fs::path(dir.empty() ? "." : std::string(dir)) / name;
        struct stat st {};
        // The first PATH entry holding an executable regular file of that name wins.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::shared_ptr<FileDialogSession> start_file_dialog(FileDialogRequest request,
                                                     gui::RepaintHandle repaint) {
    auto session = std::make_shared<FileDialogSession>();
    // The in-app dialog is used when zenity is not on PATH or fails to start.
    if (auto zenity = find_on_path("zenity"))
        session->desktop = start_desktop_dialog(*zenity, request, std::move(repaint));
    if (!session->desktop)
        session->in_app = open_in_app_dialog(request, starting_folder());
    // Moved only after both starts, which read the request by reference.
    session->request = std::move(request);
    return session;
}

std::optional<std::vector<fs::path>> take_desktop_answer(FileDialogSession& session) {
    if (!session.desktop)
        return std::nullopt;
    DesktopDialogRun& run = *session.desktop;
    std::vector<fs::path> chosen;
    std::lock_guard lock(run.lock);
    // Returns nothing while zenity still runs. Afterwards it returns an empty list for a cancel or
    // a failure, and the parsed paths otherwise.
    if (!run.finished)
        return std::nullopt;
    // 1 is a cancel; anything else but 0 is a dialog that failed, which the
    // user has seen for themselves.
    if (run.exit_code == 0)
        chosen = parse_zenity_output(run.output, session.request.kind);
    return chosen;
}

}  // namespace quillet::ui
