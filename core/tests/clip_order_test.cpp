// Moving one clip into place must give exactly the order a stable sort by start
// gives, equal starts included, also when the rest of the list is out of order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "model/clip_order.hpp"
#include "timeline_fixtures.hpp"

using namespace quillet::core;
using namespace quillet::core::test;

namespace {

std::vector<std::uint64_t> ids(const std::vector<Clip>& clips) {
    std::vector<std::uint64_t> out;
    for (const Clip& c : clips)
        out.push_back(c.id);
    return out;
}

std::vector<Clip> stable_sorted(std::vector<Clip> clips) {
    std::stable_sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) {
        return a.timeline_start < b.timeline_start;
    });
    return clips;
}

}  // namespace

TEST(ClipOrder, RepositionEqualsStableSort) {
    std::mt19937_64 rng(7);
    for (int round = 0; round < 2000; ++round) {
        const std::size_t n = 1 + rng() % 12;
        std::vector<Clip> clips;
        // Few distinct starts, so equal starts are common.
        for (std::size_t i = 0; i < n; ++i)
            clips.push_back(make_clip(rng() % 6, 1));
        const bool rest_sorted = round % 4 != 0;
        if (rest_sorted)
            clips = stable_sorted(std::move(clips));
        const std::size_t index = rng() % n;
        clips[index].timeline_start = rng() % 6;
        const auto want = ids(stable_sorted(clips));

        std::vector<Clip> moved = clips;
        const std::size_t at = reposition_clip(moved, index);
        ASSERT_EQ(ids(moved), want) << "round " << round;
        EXPECT_EQ(moved[at].id, clips[index].id);

        // Appending then sorting, as one step.
        std::vector<Clip> base(clips.begin(), clips.end() - 1);
        const Clip extra = clips.back();
        std::vector<Clip> appended = base;
        appended.push_back(extra);
        const std::size_t placed = insert_clip_sorted(base, extra);
        ASSERT_EQ(ids(base), ids(stable_sorted(appended))) << "round " << round;
        EXPECT_EQ(base[placed].id, extra.id);
    }
}
