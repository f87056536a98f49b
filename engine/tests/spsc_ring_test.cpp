#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "quillet/engine/spsc_ring.hpp"

using quillet::engine::RingFrame;
using quillet::engine::SpscRing;

namespace {

std::vector<std::uint32_t> iota_values(std::uint32_t from, std::size_t count) {
    std::vector<std::uint32_t> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = from + static_cast<std::uint32_t>(i);
    return values;
}

}  // namespace

// Filling to exactly the capacity and reading back returns everything in order,
// and one more push is refused, for capacities that are and are not powers of two.
TEST(SpscRing, FillsToCapacityAndDrainsInOrder) {
    for (std::uint64_t capacity : {1u, 2u, 3u, 7u, 8u, 1000u, 96000u}) {
        auto [producer, consumer] = SpscRing<std::uint32_t>::create(capacity);
        // Start part-way round so the full ring also straddles the buffer's end.
        for (std::uint64_t i = 0; i < capacity / 2 + 1; ++i) {
            ASSERT_TRUE(producer.push(0));
            ASSERT_TRUE(consumer.pop().has_value());
        }
        for (std::uint64_t i = 0; i < capacity; ++i)
            ASSERT_TRUE(producer.push(static_cast<std::uint32_t>(i))) << capacity << " " << i;
        EXPECT_FALSE(producer.push(12345)) << capacity;
        EXPECT_EQ(producer.len(), capacity);
        for (std::uint64_t i = 0; i < capacity; ++i) {
            auto v = consumer.pop();
            ASSERT_TRUE(v.has_value()) << capacity << " " << i;
            ASSERT_EQ(*v, i) << capacity;
        }
        EXPECT_FALSE(consumer.pop().has_value());
        EXPECT_EQ(producer.len(), 0u);
    }
}

// A capacity that is not a power of two wraps correctly over many cycles of the
// doubled position range, through every operation of both halves.
TEST(SpscRing, WrapsOverManyPositionCycles) {
    constexpr std::uint64_t kCapacity = 96000;
    auto [producer, consumer] = SpscRing<std::uint32_t>::create(kCapacity);
    std::uint32_t next_in = 0;
    std::uint32_t next_out = 0;
    const std::size_t chunk_sizes[] = {1, 4095, 70001, 12, 96000, 33333};
    std::size_t step = 0;
    // Eleven times round the position range (2 x capacity) and then some.
    while (next_in < 11 * 2 * kCapacity + 7) {
        const std::size_t chunk = chunk_sizes[step++ % std::size(chunk_sizes)];
        const auto values = iota_values(next_in, chunk);
        next_in += static_cast<std::uint32_t>(producer.push_slice(values));
        ASSERT_EQ(producer.len(), next_in - next_out);
        // Alternate the bulk read with single pops.
        if (step % 2 == 0) {
            auto pieces = consumer.read_available(chunk);
            ASSERT_EQ(pieces.size(), std::min<std::size_t>(chunk, next_in - next_out));
            for (std::size_t i = 0; i < pieces.size(); ++i)
                ASSERT_EQ(pieces[i], next_out + i);
            consumer.consume(pieces.size());
            next_out += static_cast<std::uint32_t>(pieces.size());
        } else {
            for (std::size_t i = 0; i < chunk / 2; ++i) {
                auto v = consumer.pop();
                if (!v)
                    break;
                ASSERT_EQ(*v, next_out++);
            }
        }
    }
    while (auto v = consumer.pop())
        ASSERT_EQ(*v, next_out++);
    EXPECT_EQ(next_out, next_in);
}

// push_slice stores only what fits and says how much; read_available hands out
// the queue as two pieces when it wraps the buffer's end.
TEST(SpscRing, BulkOperationsAtTheEdges) {
    struct Case {
        std::uint64_t capacity;
        std::size_t advance;  // elements pushed and popped first, to place the head
        std::size_t queued;   // elements queued afterwards
        std::size_t offered;  // offered to push_slice on top
        std::size_t read;     // n given to read_available
        std::size_t stored;   // expected from push_slice
        std::size_t first;    // expected length of the first piece
        std::size_t second;   // expected length of the second piece
    };
    const Case cases[] = {
        {10, 0, 0, 25, 100, 10, 10, 0},  // more than the free space: only the capacity
        {10, 0, 4, 25, 100, 6, 10, 0},   // more than the free space on a part-filled ring
        {10, 7, 0, 10, 100, 10, 3, 7},   // wraps: 3 up to the end, 7 from the start
        {10, 7, 0, 10, 5, 10, 3, 2},     // wraps, read limited to n
        {10, 7, 0, 10, 2, 10, 2, 0},     // n inside the first piece
        {10, 13, 0, 4, 100, 4, 4, 0},    // head past one full turn of the buffer
        {7, 19, 3, 4, 100, 4, 2, 5},     // odd capacity, head in the second half of positions
        {10, 0, 10, 3, 100, 0, 10, 0},   // full: nothing stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " advance " << c.advance
                                        << " queued " << c.queued);
        auto [producer, consumer] = SpscRing<std::uint32_t>::create(c.capacity);
        for (std::size_t i = 0; i < c.advance; ++i) {
            ASSERT_TRUE(producer.push(0));
            ASSERT_TRUE(consumer.pop());
        }
        const auto first_values = iota_values(0, c.queued);
        ASSERT_EQ(producer.push_slice(first_values), c.queued);
        const auto more = iota_values(static_cast<std::uint32_t>(c.queued), c.offered);
        EXPECT_EQ(producer.push_slice(more), c.stored);
        auto pieces = consumer.read_available(c.read);
        EXPECT_EQ(pieces.first.size(), c.first);
        EXPECT_EQ(pieces.second.size(), c.second);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            ASSERT_EQ(pieces[i], i);
        // Nothing moves until consume.
        EXPECT_EQ(producer.len(), c.queued + c.stored);
        consumer.consume(pieces.size());
        EXPECT_EQ(producer.len(), c.queued + c.stored - pieces.size());
    }
}

TEST(SpscRing, PeekLeavesTheFrameQueued) {
    auto [producer, consumer] = SpscRing<RingFrame>::create(4);
    EXPECT_EQ(consumer.peek(), nullptr);
    ASSERT_TRUE(producer.push({100, 1, 0.25f, -0.5f}));
    ASSERT_TRUE(producer.push({101, 2, 0.5f, -0.75f}));
    const RingFrame* front = consumer.peek();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->position, 100u);
    EXPECT_EQ(front->generation, 1u);
    EXPECT_EQ(producer.len(), 2u);
    auto popped = consumer.pop();
    ASSERT_TRUE(popped);
    EXPECT_EQ(popped->position, 100u);
    EXPECT_EQ(consumer.peek()->generation, 2u);
    EXPECT_EQ(consumer.peek()->right, -0.75f);
}

TEST(SpscRing, ZeroCapacityHoldsNothing) {
    auto [producer, consumer] = SpscRing<float>::create(0);
    const float values[] = {1.0f, 2.0f};
    EXPECT_FALSE(producer.push(1.0f));
    EXPECT_EQ(producer.push_slice(values), 0u);
    EXPECT_EQ(producer.len(), 0u);
    EXPECT_FALSE(consumer.pop());
    EXPECT_EQ(consumer.read_available(8).size(), 0u);
}

// Either half may go first; the ring is freed once, by the second (the
// sanitizer builds report a leak or a double free). Moved-from halves own nothing.
TEST(SpscRing, FreedByWhicheverSideLetsGoLast) {
    for (bool consumer_first : {true, false}) {
        auto [producer, consumer] = SpscRing<RingFrame>::create(96000);
        ASSERT_TRUE(producer.push({1, 1, 0.0f, 0.0f}));
        auto moved_producer = std::move(producer);
        auto moved_consumer = std::move(consumer);
        EXPECT_FALSE(producer);
        EXPECT_FALSE(consumer);
        if (consumer_first) {
            moved_consumer = {};
            // The producer still works on its own.
            EXPECT_TRUE(moved_producer.push({2, 1, 0.0f, 0.0f}));
            moved_producer = {};
        } else {
            moved_producer = {};
            // Whatever was pushed before the producer went can still be read.
            EXPECT_TRUE(moved_consumer.pop());
            moved_consumer = {};
        }
    }
    // Both sides letting go at the same moment, from two threads.
    for (int round = 0; round < 200; ++round) {
        auto [producer, consumer] = SpscRing<float>::create(17);
        std::atomic<bool> go{false};
        std::thread other([&go, p = std::move(producer)]() mutable {
            while (!go.load(std::memory_order_acquire)) {
            }
            p = {};
        });
        go.store(true, std::memory_order_release);
        consumer = {};
        other.join();
    }
}

// One producer and one consumer at full speed, each mixing single and bulk
// operations over a ring whose capacity is not a power of two: every frame
// arrives exactly once and in order. Run under ThreadSanitizer as well.
TEST(SpscRing, ProducerAndConsumerAtFullSpeed) {
    constexpr std::uint64_t kFrames = 1'000'000;
    auto [producer, consumer] = SpscRing<RingFrame>::create(1000);

    std::thread writer([p = std::move(producer)]() mutable {
        std::vector<RingFrame> batch;
        std::uint64_t next = 0;
        std::size_t round = 0;
        while (next < kFrames) {
            if (++round % 3 == 0) {
                const RingFrame frame{next, next / 4096, static_cast<float>(next % 1024),
                                      -static_cast<float>(next % 777)};
                if (p.push(frame))
                    ++next;
                else
                    std::this_thread::yield();
                continue;
            }
            const std::size_t want = std::min<std::uint64_t>(1 + round % 613, kFrames - next);
            batch.resize(want);
            for (std::size_t i = 0; i < want; ++i) {
                const std::uint64_t n = next + i;
                batch[i] = {n, n / 4096, static_cast<float>(n % 1024),
                            -static_cast<float>(n % 777)};
            }
            const std::size_t stored = p.push_slice(batch);
            next += stored;
            if (stored == 0)
                std::this_thread::yield();
        }
    });

    std::uint64_t expected = 0;
    std::size_t round = 0;
    bool in_order = true;
    auto check = [&](const RingFrame& f) {
        if (f.position != expected || f.generation != expected / 4096 ||
            f.left != static_cast<float>(expected % 1024) ||
            f.right != -static_cast<float>(expected % 777)) {
            in_order = false;
        }
        ++expected;
    };
    while (expected < kFrames && in_order) {
        if (++round % 2 == 0) {
            if (auto f = consumer.pop())
                check(*f);
            else
                std::this_thread::yield();
            continue;
        }
        auto pieces = consumer.read_available(1 + round % 517);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            check(pieces[i]);
        consumer.consume(pieces.size());
        if (pieces.size() == 0)
            std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(in_order) << "first wrong frame near " << expected - 1;
    EXPECT_EQ(expected, kFrames);
    EXPECT_FALSE(consumer.pop()) << "a frame arrived twice";
}
