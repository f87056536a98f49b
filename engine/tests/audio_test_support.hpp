// Helpers of the tests that run against a real PulseAudio server: a
// reproducible test signal, finding it in a capture, and pactl.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quillet/testing/temp_dir.hpp"
#include "quillet/testing/tools.hpp"

namespace quillet::engine::test {

// Tests that need a sound server run where scripts/test started one.
#define QUILLET_REQUIRE_PULSE_SERVER()                                        \
    do {                                                                      \
        if (std::getenv("PULSE_SERVER") == nullptr)                           \
            GTEST_SKIP() << "PULSE_SERVER is not set (scripts/test sets it)"; \
    } while (0)

// Reproducible white noise in [-0.4, 0.4): a pure function of the frame index and
// channel, cheap enough for a real-time callback and different on every channel.
inline float test_noise(std::uint64_t frame, unsigned channel) {
    std::uint64_t x = frame * 0x9E3779B97F4A7C15ull + (channel + 1) * 0xD1B54A32D192ED03ull;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return (static_cast<float>(x >> 40) / 16777216.0f - 0.5f) * 0.8f;
}

// `frames` interleaved stereo frames of test noise starting at `first`.
inline std::vector<float> stereo_noise(std::uint64_t first, std::size_t frames) {
    std::vector<float> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        out[2 * i] = test_noise(first + i, 0);
        out[2 * i + 1] = test_noise(first + i, 1);
    }
    return out;
}

// Frame offsets at which the interleaved stereo `needle` lies in the interleaved
// stereo `haystack`: candidates are the lags where the normalised
// cross-correlation of the needle's first 1024 left samples peaks above 0.99,
// each then checked sample for sample over the whole needle within `tolerance`.
inline std::vector<std::size_t> find_signal(const std::vector<float>& haystack,
                                            const std::vector<float>& needle,
                                            float tolerance = 1e-5f) {
    std::vector<std::size_t> found;
    const std::size_t hay_frames = haystack.size() / 2;
    const std::size_t needle_frames = needle.size() / 2;
    const std::size_t window = std::min<std::size_t>(1024, needle_frames);
    if (window == 0 || hay_frames < needle_frames)
        return found;
    double needle_energy = 0.0;
    for (std::size_t i = 0; i < window; ++i)
        needle_energy += double(needle[2 * i]) * needle[2 * i];
    for (std::size_t lag = 0; lag + needle_frames <= hay_frames; ++lag) {
        double dot = 0.0;
        double energy = 0.0;
        for (std::size_t i = 0; i < window; ++i) {
            const double h = haystack[2 * (lag + i)];
            dot += h * needle[2 * i];
            energy += h * h;
        }
        if (energy <= 0.0 || dot / std::sqrt(energy * needle_energy) < 0.99)
            continue;
        bool same = true;
        for (std::size_t s = 0; s < needle.size() && same; ++s)
            same = std::abs(haystack[2 * lag + s] - needle[s]) <= tolerance;
        if (same)
            found.push_back(lag);
    }
    return found;
}

inline std::vector<float> read_floats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

inline void write_floats(const std::string& path, const std::vector<float>& samples) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(float)));
}

// pactl on the server at `address`; returns its exit status.
inline int pactl(const std::string& address, std::vector<std::string> args) {
    args.insert(args.begin(), {"pactl", "-s", address});
    return quillet::testing::run_tool_quietly(args);
}

// pactl's standard output, empty when it failed.
inline std::string pactl_output(const std::string& address, std::vector<std::string> args) {
    quillet::testing::TempDir dir;
    const std::string path = (dir / "out.txt").string();
    args.insert(args.begin(), {"pactl", "-s", address});
    if (quillet::testing::run_tool(args, path) != 0)
        return {};
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first column of the line of `pactl list short <what>` whose text contains
// `needle` (a module, sink or sink input index), or an empty text.
inline std::string pactl_index_of(const std::string& address, const std::string& what,
                                  const std::string& needle) {
    std::istringstream lines(pactl_output(address, {"list", "short", what}));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find(needle) != std::string::npos)
            return line.substr(0, line.find('\t'));
    }
    return {};
}

// Records `source` of the server at `address` with parec into `path` (raw
// interleaved floats) until the file holds `frames` frames or `timeout` passes,
// then stops parec by its process id. An idle null sink can take up to two
// seconds to deliver its first block, so the length is watched, not timed.
inline std::size_t parec_frames(const std::string& address, const std::string& source,
                                unsigned rate, unsigned channels, const std::string& path,
                                std::size_t frames,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const int pid = quillet::testing::spawn_tool_quietly(
        {"parec", "-s", address, "--raw", "--latency-msec=20", "-d", source, "--format=float32le",
         "--rate=" + std::to_string(rate), "--channels=" + std::to_string(channels), path});
    if (pid <= 0)
        return 0;
    const std::uintmax_t frame_bytes = sizeof(float) * channels;
    auto size = [&] {
        std::error_code ec;
        const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
        return ec ? std::uintmax_t{0} : bytes / frame_bytes;
    };
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (size() < frames && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    return static_cast<std::size_t>(size());
}

// Polls `done` (a flag a real-time callback sets, which cannot notify) until it
// holds or `timeout` passes.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace quillet::engine::test
