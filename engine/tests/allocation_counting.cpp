/*
 * Replaces the global operator new and delete with versions that forward to malloc and free. While
 * counting is on, each allocation and each non-null release is added to shared atomic counters,
 * which stop_counting returns.
 */
#include "allocation_counting.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> releases{0};

void* counted_alloc(std::size_t size) {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing new would turn into bad_alloc, so one byte is
    // asked for instead.
    return std::malloc(size == 0 ? 1 : size);
}

void counted_free(void* p) noexcept {
    // Deleting null is not counted as a release.
    if (p != nullptr && counting.load(std::memory_order_relaxed))
        releases.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

namespace quillet::engine::test {

void start_counting() {
    allocations.store(0);
    releases.store(0);
    counting.store(true);
}

HeapUse stop_counting() {
    counting.store(false);
    return {allocations.load(), releases.load()};
}

}  // namespace quillet::engine::test

void* operator new(std::size_t size) {
    if (void* p = counted_alloc(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = counted_alloc(size))
        return p;
    throw std::bad_alloc();
}
// The nothrow forms return malloc's null instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted_alloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted_alloc(size);
}
void operator delete(void* p) noexcept {
    counted_free(p);
}
void operator delete[](void* p) noexcept {
    counted_free(p);
}
// Sized deletes ignore the size, since free needs none.
void operator delete(void* p, std::size_t) noexcept {
    counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    counted_free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    counted_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    counted_free(p);
}
