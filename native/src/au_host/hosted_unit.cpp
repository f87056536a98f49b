#include "au_host/hosted_unit.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillet::native {

float Parameter::clamp(float v) const noexcept {
    const float lo = min_value.load(std::memory_order_relaxed);
    const float hi = max_value.load(std::memory_order_relaxed);
    if (std::isfinite(lo) && v < lo)
        v = lo;
    if (std::isfinite(hi) && v > hi)
        v = hi;
    return v;
}

Parameter* ParameterList::find_symbol(std::string_view symbol) noexcept {
    for (std::size_t i = 0; i < count_; ++i) {
        if (items_[i].symbol == symbol)
            return &items_[i];
    }
    return nullptr;
}

std::uint32_t clamp_max_frames(std::uint32_t requested) noexcept {
    return std::clamp(requested, kMinRenderFrames, kMaxRenderFrames);
}

double effective_sample_rate(double requested) noexcept {
    // NaN fails the comparison too.
    return requested >= kMinSampleRate ? requested : kFallbackSampleRate;
}

std::unique_ptr<QuilletAuInstance> make_instance_shell(std::uint32_t max_frames,
                                                       double sample_rate) {
    return std::make_unique<QuilletAuInstance>(clamp_max_frames(max_frames),
                                               effective_sample_rate(sample_rate));
}

namespace {

// Copies one chunk back to the caller, writing 0 for every sample that is not
// finite so that one misbehaving insert cannot poison the rest of the mix.
// True when there was such a sample.
bool copy_finite(float* dst, const float* src, std::uint32_t n) noexcept {
    bool clean = true;
    for (std::uint32_t i = 0; i < n; ++i) {
        const float v = src[i];
        const bool finite = std::isfinite(v);
        clean = clean && finite;
        dst[i] = finite ? v : 0.0f;
    }
    return !clean;
}

}  // namespace

}  // namespace quillet::native

QuilletAuInstance::QuilletAuInstance(std::uint32_t frames, double rate)
    : max_frames(frames), sample_rate(rate), scratch(std::size_t{4} * frames, 0.0f) {
    buffers.in[0] = scratch.data();
    buffers.in[1] = scratch.data() + frames;
    buffers.out[0] = scratch.data() + std::size_t{2} * frames;
    buffers.out[1] = scratch.data() + std::size_t{3} * frames;
    buffers.frames = frames;
}

QuilletAuInstance::~QuilletAuInstance() {
    if (backend)
        backend->release();
}

void QuilletAuInstance::release() noexcept {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

std::int32_t QuilletAuInstance::process(float* left, float* right, std::uint32_t frames) noexcept {
    using quillet::native::copy_finite;
    if (!backend || destroyed.load(std::memory_order_acquire))
        return 0;
    const unsigned ins = backend->input_channels();
    const unsigned outs = backend->output_channels();
    std::uint32_t offset = 0;
    bool faulty = false;
    while (offset < frames) {
        const std::uint32_t n = std::min(max_frames, frames - offset);
        float* l = left + offset;
        float* r = right + offset;
        if (ins == 1) {
            for (std::uint32_t i = 0; i < n; ++i)
                buffers.in[0][i] = (l[i] + r[i]) * 0.5f;
        } else {
            std::memcpy(buffers.in[0], l, sizeof(float) * n);
            std::memcpy(buffers.in[1], r, sizeof(float) * n);
        }
        std::memset(buffers.out[0], 0, sizeof(float) * n);
        if (outs == 2)
            std::memset(buffers.out[1], 0, sizeof(float) * n);

        const std::int32_t status = backend->render(n);
        sample_time += n;
        // A failed chunk and everything after it stay as they came in.
        if (status != 0) {
            if (faulty)
                mute(left, right, offset);
            return status;
        }

        const bool bad_left = copy_finite(l, buffers.out[0], n);
        const bool bad_right = copy_finite(r, outs == 2 ? buffers.out[1] : buffers.out[0], n);
        faulty = faulty || bad_left || bad_right;
        offset += n;
    }
    if (faulty)
        mute(left, right, frames);
    return 0;
}

void QuilletAuInstance::mute(float* left, float* right, std::uint32_t frames) noexcept {
    // A plug-in whose output is not a number has blown up (an unstable filter,
    // a division by zero): the finite samples around it are no better, often
    // huge values that would reach the output as full-scale DC. The whole block
    // is silenced and the caller told.
    std::memset(left, 0, sizeof(float) * frames);
    std::memset(right, 0, sizeof(float) * frames);
    output_fault.store(true, std::memory_order_release);
}
