// The process that starts the new program once this one has ended.
//
// It is forked from the interface thread and, until it replaces itself with
// the new program, makes only async-signal-safe calls: everything it needs is
// prepared before the fork. No shell is involved.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstring>
#include <string>

#include "quillet/update/update_install.hpp"

extern char** environ;

namespace quillet::update {
namespace {

void pause_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

}  // namespace

tl::expected<void, std::string> start_relaunch_process(const std::filesystem::path& program) {
    const std::string path = program.string();
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const pid_t parent = getpid();
    rlimit files{};
    const int max_fd = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                           ? static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20))
                           : 65536;
    sigset_t none;
    sigemptyset(&none);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);

    const pid_t pid = fork();
    if (pid < 0)
        return tl::unexpected(
            fmt::format("Could not start the new Quillet: {}", std::strerror(errno)));
    if (pid > 0)
        return {};

    // The child: a session of its own, nothing inherited but the standard
    // descriptors, every signal back to its default.
    setsid();
    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && s != SIGSTOP)
            sigaction(s, &default_action, nullptr);
    }
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
        for (int fd = 3; fd < max_fd; ++fd)
            close(fd);
    }
    pause_ms(600);
    // Reparented once the old process has ended.
    while (getppid() == parent)
        pause_ms(50);
    execve(argv[0], argv, environ);
    _exit(127);
}

}  // namespace quillet::update
