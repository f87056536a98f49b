#pragma once

#include <string>

namespace quillet::testing {

// A pipe whose buffer is full and whose write end is blocking, as the standard
// error of a program piped into a reader that stopped reading: a write waits,
// and a write without waiting takes nothing, until the read end is read.
class FullPipe {
  public:
    // Throws std::runtime_error when the pipe cannot be made.
    FullPipe();
    ~FullPipe();
    FullPipe(const FullPipe&) = delete;
    FullPipe& operator=(const FullPipe&) = delete;

    int write_fd() const { return write_fd_; }
    // Reads what the pipe holds now, at most `most` bytes, without waiting.
    std::string read_now(std::size_t most);
    // How many bytes the pipe was filled with.
    std::size_t filler() const { return filler_; }

  private:
    int read_fd_ = -1;
    int write_fd_ = -1;
    std::size_t filler_ = 0;
};

}  // namespace quillet::testing
