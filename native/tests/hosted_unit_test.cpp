// What every hosted unit does whatever its format: chunking, dry pass-through
// after a failed render, mono down-mix, muting of non-finite output.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "lv2_fixtures.hpp"
#include "test_unit_backend.hpp"

namespace quillet::native {
namespace {

using namespace testing;

// Each sample differs from its neighbour by 0.0001, so a sample moved to the wrong place or
// dropped shows up in the comparisons.
std::vector<float> ramp(std::size_t n, float start) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = start + 0.0001f * static_cast<float>(i);
    return v;
}

TEST(native, hosted_unit_renders_in_chunks_of_its_max_frames) {
    struct Case {
        std::uint32_t requested_max;
        std::uint32_t frames;
        std::vector<std::uint32_t> chunks;
    };
    // 5000 frames at 2048 give 2048 + 2048 + 904; a maximum of 100 becomes 256, giving 256 + 256 +
    // 88; 20000 becomes 8192, giving 8192 + 808.
    const Case cases[] = {
        {2048, 5000, {2048, 2048, 904}},
        {100, 600, {256, 256, 88}},  // clamped up to 256
        {20000, 9000, {8192, 808}},  // clamped down to 8192
        {2048, 512, {512}},
    };
    for (const auto& c : cases) {
        TestUnitScript script;
        Handle unit(create_test_unit(script, c.requested_max));
        auto l = ramp(c.frames, 0.1f);
        auto r = ramp(c.frames, -0.2f);
        const auto in_l = l;
        ASSERT_EQ(quillet_au_process(unit.get(), l.data(), r.data(), c.frames), 0);
        EXPECT_EQ(script.render_sizes, c.chunks) << c.requested_max << " " << c.frames;
        // sample_time advances by every frame rendered, across all chunks.
        EXPECT_DOUBLE_EQ(unit->sample_time, c.frames);
        // The default script doubles each sample, so each left sample must be twice its input.
        for (std::size_t i = 0; i < l.size(); ++i)
            ASSERT_FLOAT_EQ(l[i], 2.0f * in_l[i]);
    }
}

TEST(native, hosted_unit_failed_chunk_and_the_rest_pass_through_dry) {
    TestUnitScript script;
    // fail_on_call 1 makes the second render fail, and its status -10863 must come back from
    // process unchanged.
    script.fail_on_call = 1;
    script.fail_status = -10863;
    Handle unit(create_test_unit(script, 2048));
    auto l = ramp(5000, 0.1f);
    auto r = ramp(5000, 0.3f);
    const auto in_l = l;
    const auto in_r = r;
    EXPECT_EQ(quillet_au_process(unit.get(), l.data(), r.data(), 5000), -10863);
    // Only two renders are made: after a failure no further chunk is rendered.
    EXPECT_EQ(script.render_sizes, (std::vector<std::uint32_t>{2048, 2048}));
    for (std::size_t i = 0; i < 2048; ++i)
        ASSERT_FLOAT_EQ(l[i], 2.0f * in_l[i]) << i;
    // From frame 2048 on, both the failed chunk and the 904 frames never rendered keep their dry
    // input on both channels.
    for (std::size_t i = 2048; i < 5000; ++i) {
        ASSERT_EQ(l[i], in_l[i]) << i;
        ASSERT_EQ(r[i], in_r[i]) << i;
    }
}

TEST(native, hosted_unit_mono_unit_gets_the_average_and_feeds_both_sides) {
    TestUnitScript script;
    script.inputs = 1;
    script.outputs = 1;
    script.gain = 1.0f;
    Handle unit(create_test_unit(script, 256));
    // A one-in, one-out unit gets the average (0.6 + 0.2) / 2 = 0.4, and with gain 1 that value is
    // written to both channels.
    std::vector<float> l(300, 0.6f), r(300, 0.2f);
    ASSERT_EQ(quillet_au_process(unit.get(), l.data(), r.data(), 300), 0);
    for (std::size_t i = 0; i < l.size(); ++i) {
        ASSERT_FLOAT_EQ(l[i], 0.4f);
        ASSERT_FLOAT_EQ(r[i], 0.4f);
    }
}

// A plug-in whose output is not a number has blown up: the finite samples
// between its NaNs are no better (an unstable filter's are huge), so the whole
// block is silenced, over every chunk, and the fault is reported once.
TEST(native, hosted_unit_non_finite_output_mutes_the_block) {
    struct Case {
        const char* what;
        bool spew_nan;
        float gain;
    };
    const Case cases[] = {
        {"NaN in every other sample", true, 2.0f},
        {"infinities", false, INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestUnitScript script;
        script.spew_nan = c.spew_nan;
        script.gain = c.gain;
        Handle unit(create_test_unit(script, 256));
        std::vector<float> l(600, 0.5f), r(600, 0.25f);
        // process still returns 0; muting is reported only through quillet_au_take_output_fault.
        ASSERT_EQ(quillet_au_process(unit.get(), l.data(), r.data(), 600), 0);
        EXPECT_EQ(script.render_sizes, (std::vector<std::uint32_t>{256, 256, 88}));
        EXPECT_EQ(l, std::vector<float>(600, 0.0f));
        EXPECT_EQ(r, std::vector<float>(600, 0.0f));
        // The fault flag clears when read: 1 the first time, 0 after.
        EXPECT_EQ(quillet_au_take_output_fault(unit.get()), 1);
        EXPECT_EQ(quillet_au_take_output_fault(unit.get()), 0);

        // Sound again: the block passes and nothing is reported.
        script.spew_nan = false;
        script.gain = 2.0f;
        std::fill(l.begin(), l.end(), 0.5f);
        ASSERT_EQ(quillet_au_process(unit.get(), l.data(), r.data(), 600), 0);
        EXPECT_EQ(l, std::vector<float>(600, 1.0f));
        EXPECT_EQ(quillet_au_take_output_fault(unit.get()), 0);
    }
    // A null handle reports no fault.
    EXPECT_EQ(quillet_au_take_output_fault(nullptr), 0);
}

TEST(native, hosted_unit_state_and_presets_pass_through_the_interface) {
    TestUnitScript script;
    Handle unit(create_test_unit(script, 512));
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    ASSERT_EQ(quillet_au_get_state(unit.get(), &bytes, &length), 0);
    // The default script's state is two bytes, returned to the interface through
    // quillet_au_free_bytes.
    ASSERT_EQ(length, 2u);
    quillet_au_free_bytes(bytes);

    script.has_state = false;
    // bytes starts as a non-null dummy, so the call is seen to write null and a zero length when
    // the unit has no state.
    bytes = reinterpret_cast<std::uint8_t*>(1);
    EXPECT_EQ(quillet_au_get_state(unit.get(), &bytes, &length), 0);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0u);

    std::vector<std::pair<int, std::string>> presets;
    quillet_au_list_presets(
        unit.get(),
        [](void* ctx, int32_t n, const char* name) {
            static_cast<std::vector<std::pair<int, std::string>>*>(ctx)->emplace_back(n, name);
        },
        &presets);
    // Presets arrive in order with their own numbers, 0 and 7, and selecting one marks the state
    // dirty.
    EXPECT_EQ(presets, (std::vector<std::pair<int, std::string>>{{0, "Preset"}, {7, "Seven"}}));
    EXPECT_EQ(quillet_au_select_preset(unit.get(), 7), 0);
    EXPECT_EQ(quillet_au_take_state_dirty(unit.get()), 1);
}

}  // namespace
}  // namespace quillet::native
