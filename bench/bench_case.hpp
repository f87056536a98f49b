// The benchmark program's case registry and printing helpers.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::bench {

using CaseFn = std::function<int(const std::vector<std::string>& args)>;

struct CaseRegistration {
    CaseRegistration(std::string name, std::string summary, CaseFn fn);
};

// Prints "name: value unit".
inline void print_figure(std::string_view name, double value, std::string_view unit) {
    fmt::print("{}: {:.4g} {}\n", name, value, unit);
}
inline void print_result(double value, std::string_view unit) {
    print_figure("result", value, unit);
}

// Seconds spent in `fn`, best of `repeats` runs (the least disturbed one on a
// shared machine).
inline double best_seconds(int repeats, const std::function<void()>& fn) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best)
            best = s;
    }
    return best;
}

}  // namespace quillet::bench

#define QUILLET_BENCH_CONCAT2(a, b) a##b
#define QUILLET_BENCH_CONCAT(a, b) QUILLET_BENCH_CONCAT2(a, b)
#define QUILLET_BENCH_CASE(name, summary, fn)                                                      \
    static ::quillet::bench::CaseRegistration QUILLET_BENCH_CONCAT(quillet_bench_case_, __LINE__)( \
        name, summary, fn)
