/*
 * Owns an anonymous private mapping of n floats, zeroed by the kernel and unmapped on release. A
 * move hands the mapping over and leaves the source empty.
 */
#include "assets/large_float_buffer.hpp"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace quillet::core {

LargeFloatBuffer::LargeFloatBuffer(std::size_t n) : size_(n) {
    if (n == 0)
        return;
    // This guards against n × sizeof(float) wrapping past SIZE_MAX; such a size fails as an
    // allocation.
    if (n > static_cast<std::size_t>(-1) / sizeof(float))
        throw std::bad_alloc();
    mapped_bytes_ = n * sizeof(float);
    void* p =
        mmap(nullptr, mapped_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    // Only a hint: without transparent huge pages the mapping keeps small ones.
    (void)madvise(p, mapped_bytes_, MADV_HUGEPAGE);
    data_ = static_cast<float*>(p);
}

LargeFloatBuffer::LargeFloatBuffer(LargeFloatBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_bytes_(std::exchange(other.mapped_bytes_, 0)) {}

LargeFloatBuffer& LargeFloatBuffer::operator=(LargeFloatBuffer&& other) noexcept {
    // Without this check, a self-move would unmap its own data.
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_bytes_ = std::exchange(other.mapped_bytes_, 0);
    }
    return *this;
}

LargeFloatBuffer::~LargeFloatBuffer() {
    release();
}

void LargeFloatBuffer::release() noexcept {
    if (data_ != nullptr)
        munmap(data_, mapped_bytes_);
    data_ = nullptr;
    size_ = 0;
    mapped_bytes_ = 0;
}

}  // namespace quillet::core
