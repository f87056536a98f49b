// Whole-stretch sample buffers of the selection operations: hundreds of
// megabytes each (ten minutes of one channel at 48 kHz is 115 MB).
//
// They are mapped straight from the kernel and asked to be backed by huge
// pages. Faulting such a buffer in one small page at a time costs more than the
// signal processing that fills it, and several tracks faulting at once contend
// on the process's memory map; huge pages cut the faults 512-fold. The memory
// arrives zeroed and is never cleared again by us.
#pragma once

#include <cstddef>
#include <span>

namespace quillet::core {

class LargeFloatBuffer {
  public:
    LargeFloatBuffer() = default;
    // n zeros. Throws std::bad_alloc when the memory cannot be mapped.
    explicit LargeFloatBuffer(std::size_t n);
    LargeFloatBuffer(LargeFloatBuffer&& other) noexcept;
    LargeFloatBuffer& operator=(LargeFloatBuffer&& other) noexcept;
    LargeFloatBuffer(const LargeFloatBuffer&) = delete;
    LargeFloatBuffer& operator=(const LargeFloatBuffer&) = delete;
    ~LargeFloatBuffer();

    float* data() noexcept { return data_; }
    const float* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::span<float> span() noexcept { return {data_, size_}; }
    std::span<const float> span() const noexcept { return {data_, size_}; }

  private:
    void release() noexcept;
    float* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_bytes_ = 0;
};

}  // namespace quillet::core
