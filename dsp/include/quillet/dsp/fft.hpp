// Fast Fourier transforms shared by every block that needs them (noise
// reducer, spectrum meter, spectrogram, profile capture).
//
// FFTW's planner is not thread-safe and planning is slow, so every plan in the
// process comes from one cache: a plan is made once per (kind, size,
// placement) under one mutex, then shared and never destroyed. Obtaining a
// plan may lock and allocate, so owners obtain theirs when they are built or
// updated, never in `process`.
//
// Executing a plan is lock-free, allocation-free and safe from any thread at
// the same time, including the mixer thread, provided the arrays come from
// `FftBuffer` (FFTW's aligned allocator): the planner's SIMD choices depend on
// alignment, and a plan may only be run on arrays aligned like the ones it was
// planned with.
//
// All transforms are unnormalised: a forward then inverse transform of n
// points multiplies by n.
#pragma once

#include <complex>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

namespace quillet::dsp {

using Complex = std::complex<float>;

namespace detail {
void* fft_alloc_bytes(std::size_t bytes);
void fft_free_bytes(void* p) noexcept;
}  // namespace detail

// A zero-initialised array from FFTW's aligned allocator. T is float or
// Complex (std::complex<float> has the layout of FFTW's complex type).
template <class T>
class FftBuffer {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, Complex>);

  public:
    FftBuffer() = default;
    explicit FftBuffer(std::size_t n)
        : data_(n == 0 ? nullptr : static_cast<T*>(detail::fft_alloc_bytes(n * sizeof(T)))),
          size_(n) {
        if (data_ != nullptr)
            std::memset(static_cast<void*>(data_), 0, n * sizeof(T));
    }
    FftBuffer(const FftBuffer&) = delete;
    FftBuffer& operator=(const FftBuffer&) = delete;
    FftBuffer(FftBuffer&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
    FftBuffer& operator=(FftBuffer&& o) noexcept {
        if (this != &o) {
            detail::fft_free_bytes(data_);
            data_ = std::exchange(o.data_, nullptr);
            size_ = std::exchange(o.size_, 0);
        }
        return *this;
    }
    ~FftBuffer() { detail::fft_free_bytes(data_); }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }
    T* begin() noexcept { return data_; }
    T* end() noexcept { return data_ + size_; }
    const T* begin() const noexcept { return data_; }
    const T* end() const noexcept { return data_ + size_; }
    std::span<T> span() noexcept { return {data_, size_}; }
    std::span<const T> span() const noexcept { return {data_, size_}; }
    void fill_zero() noexcept {
        if (data_ != nullptr)
            std::memset(static_cast<void*>(data_), 0, size_ * sizeof(T));
    }

  private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

enum class FftKind {
    ComplexForward,  // n complex -> n complex, exponent sign -1
    ComplexInverse,  // n complex -> n complex, exponent sign +1
    RealForward,     // n real -> n/2 + 1 complex
    RealInverse,     // n/2 + 1 complex -> n real; overwrites its input
};

// In-place plans exist for the complex kinds only; the real kinds are always
// out of place.
enum class FftPlacement { InPlace, OutOfPlace };

// A handle to one shared plan. Cheap to copy; the plan lives for the whole
// process. A default-constructed handle is empty.
class FftPlan {
  public:
    FftPlan() = default;

    // The plan for `kind` and `n` points. Empty when n is 0, too large for the
    // planner, or the placement does not exist for the kind. Takes the
    // planner's lock; never call from real-time code.
    static FftPlan get(FftKind kind, std::size_t n, FftPlacement placement = FftPlacement::InPlace);

    explicit operator bool() const noexcept { return plan_ != nullptr; }
    std::size_t size() const noexcept { return n_; }
    FftKind kind() const noexcept { return kind_; }
    FftPlacement placement() const noexcept { return placement_; }

    // Complex kinds: `in` and `out` hold size() values; for an in-place plan
    // they must be the same array, for an out-of-place plan distinct ones.
    void execute(Complex* in, Complex* out) const noexcept;
    void execute(Complex* data) const noexcept { execute(data, data); }
    // RealForward: size() floats in, size()/2 + 1 values out.
    void execute(float* in, Complex* out) const noexcept;
    // RealInverse: size()/2 + 1 values in (destroyed), size() floats out.
    void execute(Complex* in, float* out) const noexcept;

  private:
    void* plan_ = nullptr;
    std::size_t n_ = 0;
    FftKind kind_ = FftKind::ComplexForward;
    FftPlacement placement_ = FftPlacement::InPlace;
};

}  // namespace quillet::dsp
