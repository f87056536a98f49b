// The monotonic clock every job measures its duration with.
#pragma once

#include <chrono>

namespace quillet::ui {

class JobClock {
  public:
    JobClock() : start_(std::chrono::steady_clock::now()) {}
    double elapsed_ms() const {
        const auto d = std::chrono::steady_clock::now() - start_;
        return std::chrono::duration<double, std::milli>(d).count();
    }

  private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace quillet::ui
