/*
 * Runs helper programs found on PATH from an argument vector, with no shell. spawn starts the
 * child with a chosen standard output and only descriptors 0 to 2 kept, and wait_for collects its
 * exit status. run_and_read joins them through a pipe and accepts the output only on exit status
 * 0, while start_and_reap leaves the waiting to a detached thread so no zombie remains.
 */
#include "install/processes.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace quillet::update {
namespace {

// Spawns `argv` with standard output into `out_fd` (when not -1) and every
// descriptor above 2 closed.
pid_t spawn(const std::vector<std::string>& argv, int out_fd) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    // Added after the dup2 so the actions run in that order; closing first would shut out_fd
    // itself whenever it is 3 or above.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Gives the exit status, or -1 when waitpid fails for a reason other than EINTR or the child ended
// by a signal.
int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<std::string> run_and_read(const std::vector<std::string>& argv) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t pid = spawn(argv, pipe_fds[1]);
    // The parent's copy of the write end must go, or read would never see end of file after the
    // child exits.
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        return std::nullopt;
    }
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Past the 64 KiB cap the loop keeps reading and discarding, so the child never blocks on
        // a full pipe.
        if (n <= 0)
            break;
        // A folder name is short; a tool that keeps printing is not answering.
        if (out.size() < 64 * 1024)
            out.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    if (wait_for(pid) != 0)
        return std::nullopt;
    return out;
}

bool start_and_reap(const std::vector<std::string>& argv) {
    const pid_t pid = spawn(argv, -1);
    if (pid < 0)
        return false;
    try {
        std::thread([pid] { wait_for(pid); }).detach();
    } catch (...) {
        wait_for(pid);
    }
    return true;
}

}  // namespace quillet::update
