// A child program run under this process's trace (ptrace), stopped each time
// it asks for an open file description lock (fcntl F_OFD_SETLK), before the
// kernel answers: what another program could do in that moment (hold the
// lock, remove the file) the test then does for certain, and every file a
// program judging sample files asks the lock of is seen.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillet::core::test {

class LockWatchedChild {
  public:
    // Reading a stopped child's registers is written for x86-64 only.
    static constexpr bool kSupported =
#if defined(__x86_64__)
        true;
#else
        false;
#endif

    explicit LockWatchedChild(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            ::raise(SIGSTOP);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        int status = 0;
        if (pid_ < 0 || ::waitpid(pid_, &status, 0) != pid_ || !WIFSTOPPED(status)) {
            pid_ = -1;
            return;
        }
        // The exec's own stop is an event, not a signal to hand on; the child
        // dies with this process, should a test fail half-way.
        ::ptrace(PTRACE_SETOPTIONS, pid_, nullptr,
                 PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
        traced_ = true;
    }
    ~LockWatchedChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    LockWatchedChild(const LockWatchedChild&) = delete;
    LockWatchedChild& operator=(const LockWatchedChild&) = delete;

    bool started() const {
        return pid_ > 0;
    }

    // Whether the child, let run, has not ended yet.
    bool running() {
        if (!traced_ && pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_)
            pid_ = -1;
        return pid_ > 0;
    }

    // Lets the child run until it next asks for a lock and returns the file it
    // asks it of (the child waits there until it is let run again); none once
    // the child has ended.
    std::optional<std::filesystem::path> next_lock() {
        int signal = 0;
        while (traced_ && pid_ > 0) {
            if (::ptrace(PTRACE_SYSCALL, pid_, nullptr, signal) != 0)
                return std::nullopt;
            signal = 0;
            int status = 0;
            if (::waitpid(pid_, &status, 0) != pid_)
                return std::nullopt;
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                status_ = status;
                pid_ = -1;
                return std::nullopt;
            }
            if (!WIFSTOPPED(status))
                continue;
            const int stop = WSTOPSIG(status);
            if (stop == (SIGTRAP | 0x80)) {
                if (auto path = lock_asked_for())
                    return path;
                continue;
            }
            // An event (the exec) passes; a real signal goes on to the child.
            if (stop != SIGTRAP || (status >> 16) == 0)
                signal = stop;
        }
        return std::nullopt;
    }

    // Lets the child run on, no longer traced.
    void let_run() {
        if (traced_ && pid_ > 0)
            ::ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
        traced_ = false;
    }

    // Waits for the child's end: its exit code, or -1 when a signal ended it.
    int wait_exit() {
        while (pid_ > 0 && next_lock()) {
        }
        if (pid_ > 0) {
            ::waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

  private:
    // At a system call's entry (its result not yet set: -ENOSYS), the file
    // an F_OFD_SETLK is asked on.
    std::optional<std::filesystem::path> lock_asked_for() const {
#if defined(__x86_64__)
        user_regs_struct regs{};
        if (::ptrace(PTRACE_GETREGS, pid_, nullptr, &regs) != 0)
            return std::nullopt;
        if (regs.rax != static_cast<unsigned long long>(-ENOSYS) || regs.orig_rax != SYS_fcntl ||
            regs.rsi != F_OFD_SETLK) {
            return std::nullopt;
        }
        std::error_code ec;
        const auto path = std::filesystem::read_symlink(
            "/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(regs.rdi), ec);
        if (!ec)
            return path;
#endif
        return std::nullopt;
    }

    pid_t pid_ = -1;
    bool traced_ = false;
    int status_ = 0;
};

}  // namespace quillet::core::test
