// Counts the heap allocations and releases made, on any thread, while a piece of
// code runs: the engine's test program replaces operator new and delete (they
// forward to malloc and free, so nothing changes for the other tests).
#pragma once

namespace quillet::engine::test {

struct HeapUse {
    long allocations = 0;
    long releases = 0;
};

// Starts counting from zero; counts every thread until stop_counting().
void start_counting();
HeapUse stop_counting();

template <class Fn>
HeapUse heap_use_of(Fn&& fn) {
    start_counting();
    fn();
    return stop_counting();
}

}  // namespace quillet::engine::test
