// A stereo signal in which every frame tells which it is, and the check of a
// recording of it. Frame n carries its number in two samples that 32-bit floats
// hold exactly (24 significant bits): the low 22 bits of n, plus one, over 2^23
// on the left (a slow rising ramp, never silent) and the next 22 bits, plus one,
// over -2^23 on the right. A take of it is read back frame by frame: aligned on
// its first frame of the signal, every later frame must be the next number,
// with its exact value.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

namespace quillet::testing {

inline constexpr float kCountScale = 8388608.0f;  // 2^23
inline constexpr std::uint64_t kCountMask = (std::uint64_t{1} << 22) - 1;

inline void counted_frame(std::uint64_t n, float& left, float& right) {
    left = static_cast<float>((n & kCountMask) + 1) / kCountScale;
    right = -static_cast<float>(((n >> 22) & kCountMask) + 1) / kCountScale;
}

// The frame number, or none when the samples are not a frame of the signal
// (silence, or a value changed on the way).
inline std::optional<std::uint64_t> counted_frame_number(float left, float right) {
    const float low = left * kCountScale;
    const float high = -right * kCountScale;
    if (!(low >= 1.0f && low <= kCountScale / 2 && high >= 1.0f && high <= kCountScale / 2))
        return std::nullopt;
    if (low != std::floor(low) || high != std::floor(high))
        return std::nullopt;
    const auto n =
        ((static_cast<std::uint64_t>(high) - 1) << 22) | (static_cast<std::uint64_t>(low) - 1);
    float l = 0.0f, r = 0.0f;
    counted_frame(n, l, r);
    if (l != left || r != right)
        return std::nullopt;
    return n;
}

struct TakeCheck {
    // The take holds a frame of the signal at all.
    bool found = false;
    // Number of the first frame of the signal in the take, and of the last.
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    // Frames from the first frame of the signal to the end of the take.
    std::uint64_t frames_in_take = 0;
    // last - first + 1: what an unbroken take between them holds.
    std::uint64_t frames_expected = 0;
    // Numbers between first and last that never came; frames that came again
    // or out of order; frames that are no frame of the signal and not silence
    // (a changed value).
    std::uint64_t missing = 0;
    std::uint64_t repeated = 0;
    std::uint64_t foreign = 0;
    // Frames of silence between frames of the signal. Where no number is
    // missing around them, the signal itself paused (its source ran dry)
    // and the take kept the pause: nothing was lost.
    std::uint64_t silent = 0;
    // Places where the run of consecutive frames breaks, and where the first
    // one is (frames after the first frame of the signal).
    std::uint64_t discontinuities = 0;
    std::uint64_t first_break = 0;

    // Frames of the signal lost or damaged on the way into the take.
    std::uint64_t lost() const { return missing + repeated + foreign; }
};

// Checks interleaved stereo frames. Frames before the first frame of the signal
// (silence from before it reached the input) are not part of the take.
inline TakeCheck check_counted_take(std::span<const float> interleaved) {
    TakeCheck c;
    const std::size_t frames = interleaved.size() / 2;
    std::size_t i = 0;
    std::optional<std::uint64_t> n;
    for (; i < frames; ++i) {
        n = counted_frame_number(interleaved[2 * i], interleaved[2 * i + 1]);
        if (n)
            break;
    }
    if (!n)
        return c;
    c.found = true;
    c.first = c.last = *n;
    c.frames_in_take = frames - i;
    std::uint64_t expected = *n + 1;
    // Within an unbroken run; a break counts once where it begins.
    bool in_order = true;
    const std::size_t start = i;
    const auto breaks = [&] {
        if (in_order && c.discontinuities++ == 0)
            c.first_break = i - start;
    };
    for (++i; i < frames; ++i) {
        const auto m = counted_frame_number(interleaved[2 * i], interleaved[2 * i + 1]);
        if (!m) {
            if (interleaved[2 * i] == 0.0f && interleaved[2 * i + 1] == 0.0f)
                ++c.silent;
            else
                ++c.foreign;
            breaks();
            in_order = false;
            continue;
        }
        if (*m < expected) {
            ++c.repeated;
            breaks();
            in_order = false;
            continue;
        }
        if (*m > expected) {
            c.missing += *m - expected;
            breaks();
        }
        in_order = true;
        expected = *m + 1;
        c.last = *m;
    }
    c.frames_expected = c.last - c.first + 1;
    return c;
}

}  // namespace quillet::testing
