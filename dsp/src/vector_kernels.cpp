/*
 * Compiles one kernel body three times into separate namespaces, each with its own target
 * attribute and lane count: portable with 8 lanes, and on x86-64 also AVX2+FMA with 8 and AVX-512
 * with 16. Each build is wrapped in a table of function pointers. vector_kernels() picks, once,
 * the widest set the running processor supports. supported_vector_kernels() lists every set the
 * processor can run.
 */
#include "vector_kernels.hpp"

#include <cstring>

namespace quillet::dsp::detail {

namespace portable {
#define QUILLET_KERNEL_ATTR
// With no target attribute, this build runs on any processor; the 8 lanes only set how the shared
// body groups its loops.
#define QUILLET_KERNEL_LANES 8
#include "vector_kernels_body.inc"
#undef QUILLET_KERNEL_LANES
#undef QUILLET_KERNEL_ATTR
}  // namespace portable

#if defined(__x86_64__)
namespace avx2 {
#define QUILLET_KERNEL_ATTR __attribute__((target("avx2,fma")))
#define QUILLET_KERNEL_LANES 8
#include "vector_kernels_body.inc"
#undef QUILLET_KERNEL_LANES
#undef QUILLET_KERNEL_ATTR
}  // namespace avx2

namespace avx512 {
// The AVX-512 build also enables AVX2 and FMA, so the CPU check below must require all of them.
#define QUILLET_KERNEL_ATTR __attribute__((target("avx512f,avx512vl,avx2,fma")))
#define QUILLET_KERNEL_LANES 16
#include "vector_kernels_body.inc"
#undef QUILLET_KERNEL_LANES
#undef QUILLET_KERNEL_ATTR
}  // namespace avx512
#endif

namespace {

constexpr VectorKernels kPortable{portable::dot, portable::dot2, portable::cross_energy,
                                  portable::blend4};

#if defined(__x86_64__)
constexpr VectorKernels kAvx2{avx2::dot, avx2::dot2, avx2::cross_energy, avx2::blend4};
constexpr VectorKernels kAvx512{avx512::dot, avx512::dot2, avx512::cross_energy, avx512::blend4};

bool has_avx2() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool has_avx512() noexcept {
    __builtin_cpu_init();
    // The AVX2 and FMA check is repeated here because this kernel set is compiled with those
    // features too.
    return has_avx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}
#endif

VectorKernels choose() noexcept {
#if defined(__x86_64__)
    // Tried widest first, so a processor with AVX-512 never gets the AVX2 set from this function.
    if (has_avx512())
        return kAvx512;
    if (has_avx2())
        return kAvx2;
#endif
    return kPortable;
}

}  // namespace

const VectorKernels& vector_kernels() noexcept {
    // As a function-local static, this runs choose() once, on first use (initialisation is
    // thread-safe since C++11); every later call returns the same table.
    static const VectorKernels chosen = choose();
    return chosen;
}

std::vector<const VectorKernels*> supported_vector_kernels() {
    // Sets are listed in the order portable, AVX2, AVX-512, with each one added only if the
    // processor can run it.
    std::vector<const VectorKernels*> sets = {&kPortable};
#if defined(__x86_64__)
    if (has_avx2())
        sets.push_back(&kAvx2);
    if (has_avx512())
        sets.push_back(&kAvx512);
#endif
    return sets;
}

}  // namespace quillet::dsp::detail
