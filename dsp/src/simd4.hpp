// Four-lane float vectors (GCC/Clang vector extensions; plain SSE2 on x86-64)
// for the few loops the compiler will not vectorise by itself. Every lane does
// exactly the scalar operations, so results equal the scalar code's.
#pragma once

#include <cstdint>
#include <cstring>

namespace quillet::dsp {

using f32x4 = float __attribute__((vector_size(16)));
using i32x4 = std::int32_t __attribute__((vector_size(16)));

inline f32x4 splat(float v) noexcept {
    return f32x4{v, v, v, v};
}

inline f32x4 load4(const float* p) noexcept {
    f32x4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, f32x4 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

// Lanes of `a` where `mask` is set (all ones), else lanes of `b`.
inline f32x4 select(i32x4 mask, f32x4 a, f32x4 b) noexcept {
    return reinterpret_cast<f32x4>((reinterpret_cast<i32x4>(a) & mask) |
                                   (reinterpret_cast<i32x4>(b) & ~mask));
}

inline f32x4 abs4(f32x4 x) noexcept {
    return reinterpret_cast<f32x4>(reinterpret_cast<i32x4>(x) & 0x7fffffff);
}

}  // namespace quillet::dsp
