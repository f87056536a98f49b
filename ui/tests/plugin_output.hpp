// What a live plug-in instance makes of a fixed test signal, to tell its
// states apart by ear rather than by their saved text.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "quillet/au/au_instance.hpp"

namespace quillet::ui::testing {

// A second of a 220 Hz sine with a touch of 3 kHz, the same every time.
inline std::vector<float> test_signal() {
    std::vector<float> v(48000);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        v[i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 220 * t) +
                                  0.1 * std::sin(2 * std::numbers::pi * 3000 * t));
    }
    return v;
}

// The left channel of the test signal through the instance, from a cleared
// state. Only while nothing else processes the instance (no engine, or the
// transport stopped: the mixer renders only while playing).
inline std::vector<float> output_of(au::AuInstance& instance) {
    instance.reset();
    std::vector<float> left = test_signal();
    std::vector<float> right = test_signal();
    for (std::size_t at = 0; at < left.size(); at += 512) {
        const std::size_t n = std::min<std::size_t>(512, left.size() - at);
        instance.process(std::span(left).subspan(at, n), std::span(right).subspan(at, n), 48000);
    }
    return left;
}

// The largest sample difference.
inline double difference(const std::vector<float>& a, const std::vector<float>& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d = std::max(d, static_cast<double>(std::fabs(a[i] - b[i])));
    return d;
}

}  // namespace quillet::ui::testing
