/*
 * Wraps FFTW single-precision plans in FftPlan handles that share one process-wide cache keyed by
 * kind, size and placement. FftPlan::get checks the request, locks the cache and builds a plan on
 * the first request for a key, using scratch arrays from FftBuffer. The handle stores the raw plan
 * with its size, kind and placement. The execute overloads run that plan on the caller's arrays
 * through FFTW's new-array execute calls. Those arrays must match the plan's placement and
 * alignment.
 */
#include "quillet/dsp/fft.hpp"

#include <fftw3.h>

#include <cassert>
#include <climits>
#include <map>
#include <mutex>
#include <new>
#include <tuple>

namespace quillet::dsp {

// Complex pointers are reinterpreted as fftwf_complex throughout, so the two types must have the
// same size.
static_assert(sizeof(Complex) == sizeof(fftwf_complex));

namespace detail {

// fftwf_malloc gives FFTW-aligned memory; a null result is turned into bad_alloc rather than
// returned.
void* fft_alloc_bytes(std::size_t bytes) {
    void* p = fftwf_malloc(bytes);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

// Null is accepted and ignored, as with free.
void fft_free_bytes(void* p) noexcept {
    if (p != nullptr)
        fftwf_free(p);
}

}  // namespace detail

namespace {

using Key = std::tuple<FftKind, std::size_t, FftPlacement>;

// Every planner call of the process happens under this lock. The cache is
// never destroyed: plans may still be executed by threads that outlive static
// destruction order, and FFTW owns nothing else worth freeing at exit.
struct PlanCache {
    std::mutex lock;
    std::map<Key, fftwf_plan> plans;
};

PlanCache& cache() {
    // A function-local static is initialised once even when several threads call first, so every
    // caller gets the same cache.
    static auto* c = new PlanCache;
    return *c;
}

fftwf_plan make_plan(FftKind kind, int n, bool in_place) {
    const auto count = static_cast<std::size_t>(n);
    // Planning arrays come from the same allocator as FftBuffer, so the plan's
    // alignment assumptions hold for every FftBuffer later given to it.
    fftwf_plan plan = nullptr;
    // FFTW_ESTIMATE picks a plan heuristically without running trial transforms, so the
    // uninitialised scratch arrays are never read for timing; they are freed on return and only
    // size, direction and alignment stay tied to the plan.
    switch (kind) {
        case FftKind::ComplexForward:
        case FftKind::ComplexInverse: {
            const int sign = kind == FftKind::ComplexForward ? FFTW_FORWARD : FFTW_BACKWARD;
            FftBuffer<Complex> a(count);
            if (in_place) {
                auto* p = reinterpret_cast<fftwf_complex*>(a.data());
                plan = fftwf_plan_dft_1d(n, p, p, sign, FFTW_ESTIMATE);
            } else {
                FftBuffer<Complex> b(count);
                plan = fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(a.data()),
                                         reinterpret_cast<fftwf_complex*>(b.data()), sign,
                                         FFTW_ESTIMATE);
            }
            break;
        }
        case FftKind::RealForward: {
            FftBuffer<float> a(count);
            // A real transform of n samples has n/2 + 1 complex bins: for n = 8 that is 5.
            FftBuffer<Complex> b(count / 2 + 1);
            plan = fftwf_plan_dft_r2c_1d(n, a.data(), reinterpret_cast<fftwf_complex*>(b.data()),
                                         FFTW_ESTIMATE);
            break;
        }
        case FftKind::RealInverse: {
            FftBuffer<Complex> a(count / 2 + 1);
            FftBuffer<float> b(count);
            plan = fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(a.data()), b.data(),
                                         FFTW_ESTIMATE);
            break;
        }
    }
    // Null when FFTW cannot plan; get then stores nothing and returns an empty handle.
    return plan;
}

}  // namespace

FftPlan FftPlan::get(FftKind kind, std::size_t n, FftPlacement placement) {
    const bool real = kind == FftKind::RealForward || kind == FftKind::RealInverse;
    // FFTW takes int sizes, so n above INT_MAX is refused instead of being truncated; as for n ==
    // 0, failure is an empty FftPlan.
    if (n == 0 || n > static_cast<std::size_t>(INT_MAX))
        return {};
    // make_plan plans real kinds only with separate real and complex arrays, so in-place real
    // requests are refused.
    if (real && placement == FftPlacement::InPlace)
        return {};

    auto& c = cache();
    // Lookup and planning share one lock hold, so two threads asking for the same key build a
    // single plan and the later one finds it.
    std::lock_guard guard(c.lock);
    const Key key{kind, n, placement};
    auto it = c.plans.find(key);
    if (it == c.plans.end()) {
        fftwf_plan plan = make_plan(kind, static_cast<int>(n), placement == FftPlacement::InPlace);
        if (plan == nullptr)
            return {};
        // The key cannot already be present here, since the lookup under the same lock missed it.
        it = c.plans.emplace(key, plan).first;
    }
    // The handle only refers to the cached plan; nothing in it frees the plan.
    FftPlan handle;
    handle.plan_ = it->second;
    handle.n_ = n;
    handle.kind_ = kind;
    handle.placement_ = placement;
    return handle;
}

// Runs the complex plan on new arrays of n elements each. in and out may be equal only for an
// in-place plan, and both need FFTW alignment; the asserts check this only when NDEBUG is unset.
// FFTW does not normalise, so a forward then inverse pass scales by n.
void FftPlan::execute(Complex* in, Complex* out) const noexcept {
    assert(plan_ != nullptr);
    assert(kind_ == FftKind::ComplexForward || kind_ == FftKind::ComplexInverse);
    assert((in == out) == (placement_ == FftPlacement::InPlace));
    assert(fftwf_alignment_of(reinterpret_cast<float*>(in)) == 0);
    assert(fftwf_alignment_of(reinterpret_cast<float*>(out)) == 0);
    fftwf_execute_dft(static_cast<fftwf_plan>(plan_), reinterpret_cast<fftwf_complex*>(in),
                      reinterpret_cast<fftwf_complex*>(out));
}

// Reads n floats and writes n/2 + 1 complex bins.
void FftPlan::execute(float* in, Complex* out) const noexcept {
    assert(plan_ != nullptr && kind_ == FftKind::RealForward);
    assert(fftwf_alignment_of(in) == 0);
    assert(fftwf_alignment_of(reinterpret_cast<float*>(out)) == 0);
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan_), in,
                          reinterpret_cast<fftwf_complex*>(out));
}

// Reads n/2 + 1 bins and writes n floats; FFTW's complex-to-real transform may overwrite its input
// array.
void FftPlan::execute(Complex* in, float* out) const noexcept {
    assert(plan_ != nullptr && kind_ == FftKind::RealInverse);
    assert(fftwf_alignment_of(reinterpret_cast<float*>(in)) == 0);
    assert(fftwf_alignment_of(out) == 0);
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(plan_), reinterpret_cast<fftwf_complex*>(in),
                          out);
}

}  // namespace quillet::dsp
