// Second-order sections run on four lanes at once (GCC/Clang vector
// extensions, plain SSE2 on x86-64). Lanes carry whatever the caller needs in
// parallel: left and right of one chain, or the low and high bands of a
// crossover. Each lane does exactly the scalar operations in the same order,
// so results are bit-identical to running the sections one sample at a time.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "quillet/dsp/biquad.hpp"
#include "simd4.hpp"

namespace quillet::dsp {

// Per sample, lanes below 1e-24 in magnitude or NaN become 0 (one compare;
// NaN fails it). An infinite state turns into NaN within a sample or two and
// is caught then; `finish` clears whatever is left at the end of a block.
inline f32x4 flush_state4(f32x4 x) noexcept {
    const i32x4 keep = abs4(x) >= 1e-24f;
    return reinterpret_cast<f32x4>(reinterpret_cast<i32x4>(x) & keep);
}

// Zero for infinite lanes, the rest unchanged.
inline f32x4 drop_infinite4(f32x4 x) noexcept {
    const i32x4 keep = abs4(x) <= FLT_MAX;
    return reinterpret_cast<f32x4>(reinterpret_cast<i32x4>(x) & keep);
}

template <std::size_t K>
struct BiquadLanes {
    f32x4 b0[K], b1[K], b2[K], a1[K], a2[K], z1[K], z2[K];

    // Lane `lane` of stage `k` takes the section's coefficients and the given
    // state words.
    void load(std::size_t k, int lane, const Biquad& s, float s1, float s2) noexcept {
        b0[k][lane] = s.b0;
        b1[k][lane] = s.b1;
        b2[k][lane] = s.b2;
        a1[k][lane] = s.a1;
        a2[k][lane] = s.a2;
        z1[k][lane] = s1;
        z2[k][lane] = s2;
    }

    // Call once after a run of steps, before storing the states.
    void finish() noexcept {
        for (std::size_t k = 0; k < K; ++k) {
            z1[k] = drop_infinite4(z1[k]);
            z2[k] = drop_infinite4(z2[k]);
        }
    }

    // Stage k alone: returns its output for input x.
    f32x4 stage(std::size_t k, f32x4 x) noexcept {
        const f32x4 y = b0[k] * x + z1[k];
        z1[k] = flush_state4(b1[k] * x - a1[k] * y + z2[k]);
        z2[k] = flush_state4(b2[k] * x - a2[k] * y);
        return y;
    }

    // The same, but lanes whose `keep` is 0 leave their state words alone.
    f32x4 stage_masked(std::size_t k, f32x4 x, i32x4 keep) noexcept {
        const f32x4 y = b0[k] * x + z1[k];
        const f32x4 n1 = flush_state4(b1[k] * x - a1[k] * y + z2[k]);
        const f32x4 n2 = flush_state4(b2[k] * x - a2[k] * y);
        z1[k] = select(keep, n1, z1[k]);
        z2[k] = select(keep, n2, z2[k]);
        return y;
    }

    f32x4 step(f32x4 x) noexcept {
        for (std::size_t k = 0; k < K; ++k) {
            const f32x4 y = b0[k] * x + z1[k];
            z1[k] = flush_state4(b1[k] * x - a1[k] * y + z2[k]);
            z2[k] = flush_state4(b2[k] * x - a2[k] * y);
            x = y;
        }
        return x;
    }
};

}  // namespace quillet::dsp
