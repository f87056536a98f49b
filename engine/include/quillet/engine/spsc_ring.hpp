// A lock-free single-producer / single-consumer ring: the one queue between a
// real-time audio callback and an ordinary thread (mixer -> output callback,
// input callback -> recorder).
//
// - One producer half and one consumer half, each owned by one thread. Neither
//   side ever waits for the other; after `create` nothing allocates, locks or
//   makes a system call, so both halves may be used from a real-time callback.
// - Positions run over twice the capacity, so "empty" (head == tail) and "full"
//   (queued == capacity) are told apart without wasting a slot, and any positive
//   capacity works (not only powers of two).
// - `head` and `tail` each sit on a 128-byte line of their own, so the two sides'
//   stores never contend on one cache line. Each side keeps a private copy of the
//   other side's position and reads the shared one only when its copy says empty
//   (consumer) or full (producer).
// - Either half may be dropped first (a stream goes away, a thread ends); the
//   shared header and buffer are freed by whichever side lets go last.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace quillet::engine {

// One frame of the output ring: a device-rate stereo frame tagged with the
// timeline frame it belongs to and the seek generation it was rendered for, so
// the output callback can skip frames of an old generation after a seek.
struct RingFrame {
    std::uint64_t position = 0;
    std::uint64_t generation = 0;
    float left = 0.0f;
    float right = 0.0f;
};

template <class T>
class SpscRing {
    static_assert(std::is_trivially_copyable_v<T>,
                  "ring elements are copied as plain bytes and never destroyed");

    static constexpr std::size_t kLine = 128;

    struct alignas(kLine) Header {
        alignas(kLine) std::atomic<std::uint64_t> head{0};
        alignas(kLine) std::atomic<std::uint64_t> tail{0};
        alignas(kLine) T* buffer = nullptr;
        std::uint64_t capacity = 0;
        // Bit 7 is set by the first side that lets go.
        std::atomic<std::uint8_t> abandoned{0};
    };
    static_assert(alignof(Header) == kLine);
    static_assert(offsetof(Header, tail) - offsetof(Header, head) >= kLine);
    static_assert(offsetof(Header, buffer) - offsetof(Header, tail) >= kLine);

    static constexpr std::uint8_t kAbandonedBit = 0x80;

    // Positions live in [0, 2 * capacity).
    static std::uint64_t advance(std::uint64_t p, std::uint64_t k,
                                 std::uint64_t capacity) noexcept {
        const std::uint64_t span = 2 * capacity;
        return p + k < span ? p + k : p + k - span;
    }
    static std::uint64_t queued(std::uint64_t head, std::uint64_t tail,
                                std::uint64_t capacity) noexcept {
        return tail >= head ? tail - head : tail + 2 * capacity - head;
    }
    static std::uint64_t index(std::uint64_t p, std::uint64_t capacity) noexcept {
        return p < capacity ? p : p - capacity;
    }

    // Called once by each half when it is dropped. The second caller frees.
    static void release_side(Header* header) noexcept {
        const std::uint8_t before =
            header->abandoned.fetch_or(kAbandonedBit, std::memory_order_acq_rel);
        if ((before & kAbandonedBit) == 0)
            return;
        // The other side is gone; make its last writes visible before freeing.
        (void)header->abandoned.load(std::memory_order_acquire);
        if (header->capacity != 0)
            std::allocator<T>().deallocate(header->buffer, header->capacity);
        delete header;
    }

  public:
    class Producer;
    class Consumer;

    // Allocates the buffer (not initialised) and the header; both positions 0.
    // `capacity` is the number of elements; 0 makes a ring that holds nothing.
    // May throw std::bad_alloc, like any allocation; never afterwards.
    static std::pair<Producer, Consumer> create(std::uint64_t capacity) {
        auto header = std::make_unique<Header>();
        header->capacity = capacity;
        if (capacity != 0)
            header->buffer = std::allocator<T>().allocate(capacity);
        Header* raw = header.release();
        return {Producer(raw), Consumer(raw)};
    }

    // The writing half. Owned by exactly one thread at a time; movable.
    class Producer {
      public:
        Producer() = default;
        Producer(Producer&& other) noexcept { take(other); }
        Producer& operator=(Producer&& other) noexcept {
            if (this != &other) {
                reset();
                take(other);
            }
            return *this;
        }
        Producer(const Producer&) = delete;
        Producer& operator=(const Producer&) = delete;
        ~Producer() { reset(); }

        explicit operator bool() const noexcept { return header_ != nullptr; }
        std::uint64_t capacity() const noexcept { return header_ ? header_->capacity : 0; }

        // Stores one element; returns false (the element is dropped) when full.
        bool push(const T& value) noexcept {
            const std::uint64_t cap = header_->capacity;
            if (queued(cached_head_, tail_, cap) == cap) {
                cached_head_ = header_->head.load(std::memory_order_acquire);
                if (queued(cached_head_, tail_, cap) == cap)
                    return false;
            }
            header_->buffer[index(tail_, cap)] = value;
            tail_ = advance(tail_, 1, cap);
            header_->tail.store(tail_, std::memory_order_release);
            return true;
        }

        // Stores as many leading elements as fit and returns that count.
        std::size_t push_slice(std::span<const T> values) noexcept {
            const std::uint64_t cap = header_->capacity;
            cached_head_ = header_->head.load(std::memory_order_acquire);
            const std::uint64_t free = cap - queued(cached_head_, tail_, cap);
            const std::uint64_t n = std::min<std::uint64_t>(values.size(), free);
            if (n == 0)
                return 0;
            const std::uint64_t start = index(tail_, cap);
            const std::uint64_t first = std::min(n, cap - start);
            std::copy_n(values.data(), first, header_->buffer + start);
            std::copy_n(values.data() + first, n - first, header_->buffer);
            tail_ = advance(tail_, n, cap);
            header_->tail.store(tail_, std::memory_order_release);
            return static_cast<std::size_t>(n);
        }

        // Elements queued right now (reads the consumer's position).
        std::uint64_t len() noexcept {
            cached_head_ = header_->head.load(std::memory_order_acquire);
            return queued(cached_head_, tail_, header_->capacity);
        }

      private:
        friend class SpscRing;
        explicit Producer(Header* header) noexcept : header_(header) {}
        void take(Producer& other) noexcept {
            header_ = std::exchange(other.header_, nullptr);
            tail_ = other.tail_;
            cached_head_ = other.cached_head_;
        }
        void reset() noexcept {
            if (header_ == nullptr)
                return;
            header_->tail.store(tail_, std::memory_order_release);
            release_side(std::exchange(header_, nullptr));
        }

        Header* header_ = nullptr;
        std::uint64_t tail_ = 0;
        std::uint64_t cached_head_ = 0;
    };

    // Up to two contiguous pieces of queued elements, oldest first.
    struct Pieces {
        std::span<const T> first;
        std::span<const T> second;
        std::size_t size() const noexcept { return first.size() + second.size(); }
        const T& operator[](std::size_t i) const noexcept {
            return i < first.size() ? first[i] : second[i - first.size()];
        }
    };

    // The reading half. Owned by exactly one thread at a time; movable.
    class Consumer {
      public:
        Consumer() = default;
        Consumer(Consumer&& other) noexcept { take(other); }
        Consumer& operator=(Consumer&& other) noexcept {
            if (this != &other) {
                reset();
                take(other);
            }
            return *this;
        }
        Consumer(const Consumer&) = delete;
        Consumer& operator=(const Consumer&) = delete;
        ~Consumer() { reset(); }

        explicit operator bool() const noexcept { return header_ != nullptr; }
        std::uint64_t capacity() const noexcept { return header_ ? header_->capacity : 0; }

        // The oldest element without removing it, or null when empty.
        const T* peek() noexcept {
            if (head_ == cached_tail_) {
                cached_tail_ = header_->tail.load(std::memory_order_acquire);
                if (head_ == cached_tail_)
                    return nullptr;
            }
            return &header_->buffer[index(head_, header_->capacity)];
        }

        // Removes and returns the oldest element; publishes the new position.
        std::optional<T> pop() noexcept {
            const T* front = peek();
            if (front == nullptr)
                return std::nullopt;
            const T value = *front;
            head_ = advance(head_, 1, header_->capacity);
            header_->head.store(head_, std::memory_order_release);
            return value;
        }

        // Hands out up to `n` queued elements without removing them; `consume`
        // removes them afterwards (one position store for the whole batch).
        Pieces read_available(std::size_t n) noexcept {
            const std::uint64_t cap = header_->capacity;
            cached_tail_ = header_->tail.load(std::memory_order_acquire);
            const std::uint64_t m = std::min<std::uint64_t>(n, queued(head_, cached_tail_, cap));
            if (m == 0)
                return {};
            const std::uint64_t start = index(head_, cap);
            const std::uint64_t first = std::min(m, cap - start);
            return {std::span<const T>(header_->buffer + start, first),
                    std::span<const T>(header_->buffer, m - first)};
        }

        // Removes `k` elements, at most as many as the last `read_available`
        // or `peek` saw queued.
        void consume(std::size_t k) noexcept {
            const std::uint64_t cap = header_->capacity;
            const std::uint64_t n = std::min<std::uint64_t>(k, queued(head_, cached_tail_, cap));
            if (n == 0)
                return;
            head_ = advance(head_, n, cap);
            header_->head.store(head_, std::memory_order_release);
        }

      private:
        friend class SpscRing;
        explicit Consumer(Header* header) noexcept : header_(header) {}
        void take(Consumer& other) noexcept {
            header_ = std::exchange(other.header_, nullptr);
            head_ = other.head_;
            cached_tail_ = other.cached_tail_;
        }
        void reset() noexcept {
            if (header_ == nullptr)
                return;
            header_->head.store(head_, std::memory_order_release);
            release_side(std::exchange(header_, nullptr));
        }

        Header* header_ = nullptr;
        std::uint64_t head_ = 0;
        std::uint64_t cached_tail_ = 0;
    };
};

}  // namespace quillet::engine
