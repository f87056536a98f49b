/*
 * Makes a pipe whose buffer is already full, to write into as into a standard error that no one
 * reads; filler_ counts the bytes put in, and read_now drains up to a given number without
 * waiting.
 */
#include "quillet/testing/full_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace quillet::testing {

FullPipe::FullPipe() {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    ::fcntl(read_fd_, F_SETFL, ::fcntl(read_fd_, F_GETFL) | O_NONBLOCK);
    // Filled without waiting, then made blocking again, as a standard error is.
    ::fcntl(write_fd_, F_SETFL, ::fcntl(write_fd_, F_GETFL) | O_NONBLOCK);
    const std::vector<char> block(4096, 'x');
    for (;;) {
        const ssize_t n = ::write(write_fd_, block.data(), block.size());
        if (n > 0) {
            filler_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // Single bytes, should the last block not have fitted whole.
    while (::write(write_fd_, block.data(), 1) == 1)
        ++filler_;
    ::fcntl(write_fd_, F_SETFL, ::fcntl(write_fd_, F_GETFL) & ~O_NONBLOCK);
}

FullPipe::~FullPipe() {
    ::close(read_fd_);
    ::close(write_fd_);
}

std::string FullPipe::read_now(std::size_t most) {
    std::string out(most, '\0');
    std::size_t got = 0;
    while (got < most) {
        const ssize_t n = ::read(read_fd_, out.data() + got, most - got);
        if (n < 0 && errno == EINTR)
            continue;
        // The read end never blocks, so an emptied pipe ends the loop with EAGAIN; only the bytes
        // got so far are returned.
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
}

}  // namespace quillet::testing
