// The null-handle and failure rules of the host interface, one table run against
// the LV2 host and against the scripted test backend: both must keep the same
// contract, since everything above the interface is built on it alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lv2_fixtures.hpp"
#include "test_unit_backend.hpp"

namespace quillet::native {
namespace {

using namespace testing;

// A property list whose root is an array (binary format, as Apple writes it).
const std::vector<std::uint8_t> kArrayRootPlist = {
    'b',  'p',  'l',  'i',  's',  't',  '0',  '0',  0xA0, 0x08, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09};

// Rule pairs a name, which becomes the failure trace, with the closure that checks it.
struct Rule {
    const char* name;
    // Checks the rule on `h` (which may be null for the null-handle rules).
    std::function<void(QuilletAuInstance* h)> check;
};

// The table is built once, and each check uses EXPECT rather than ASSERT, so one broken rule does
// not hide the ones after it.
const std::vector<Rule>& rules() {
    static const std::vector<Rule> r = {
        {"process with a null channel or no frames touches nothing",
         [](QuilletAuInstance* h) {
             // Both channels start at 0.25, so any write by a refused process call would show in
             // the comparisons after it.
             std::vector<float> l(64, 0.25f), rr(64, 0.25f);
             EXPECT_EQ(quillet_au_process(h, nullptr, rr.data(), 64), 0);
             EXPECT_EQ(quillet_au_process(h, l.data(), nullptr, 64), 0);
             EXPECT_EQ(quillet_au_process(h, l.data(), rr.data(), 0), 0);
             EXPECT_EQ(l, std::vector<float>(64, 0.25f));
             EXPECT_EQ(rr, std::vector<float>(64, 0.25f));
         }},
        {"get_state needs both out pointers",
         [](QuilletAuInstance* h) {
             // bytes starts as a non-null dummy so the expectation after the second call proves
             // that the failing call wrote null into it.
             std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(1);
             std::size_t length = 99;
             EXPECT_EQ(quillet_au_get_state(h, nullptr, &length), -1);
             EXPECT_EQ(quillet_au_get_state(h, &bytes, nullptr), -1);
             EXPECT_EQ(bytes, nullptr);
         }},
        {"set_state refuses no bytes and a property list that is not a dictionary",
         [](QuilletAuInstance* h) {
             const std::uint8_t one = 1;
             EXPECT_EQ(quillet_au_set_state(h, nullptr, 10), -1);
             EXPECT_EQ(quillet_au_set_state(h, &one, 0), -1);
             // A well-formed binary property list must still be refused when its root is an array,
             // because the state must be a dictionary.
             EXPECT_EQ(quillet_au_set_state(h, kArrayRootPlist.data(), kArrayRootPlist.size()), -1);
         }},
        {"an unknown preset is refused",
         [](QuilletAuInstance* h) { EXPECT_EQ(quillet_au_select_preset(h, 12345), -1); }},
        {"a fresh instance is clean and closed",
         [](QuilletAuInstance* h) {
             EXPECT_EQ(quillet_au_take_state_dirty(h), 0);
             EXPECT_FALSE(quillet_au_is_window_open(h));
         }},
        {"a rate below 8000 Hz means 48000 Hz",
         [](QuilletAuInstance* h) { EXPECT_EQ(quillet_au_set_sample_rate(h, 0.0), 0); }},
        {"parameter calls out of range fail",
         [](QuilletAuInstance* h) {
             QuilletAuParameterInfo info{};
             // Valid indices run from 0 to n - 1, so n is the first index out of range; for a unit
             // with no parameters n is 0.
             const auto n = quillet_au_parameter_count(h);
             EXPECT_EQ(quillet_au_parameter_info(h, n, &info), -1);
             EXPECT_EQ(quillet_au_parameter_info(h, 0, nullptr), -1);
             EXPECT_EQ(quillet_au_set_parameter(h, n, 1.0f), -1);
             // get_parameter has no error return, so an index out of range yields 0.0.
             EXPECT_EQ(quillet_au_get_parameter(h, n), 0.0f);
         }},
    };
    return r;
}

// SCOPED_TRACE puts the backend and the rule name on every failure, so one shared table still
// shows which implementation broke which rule.
void run_rules(QuilletAuInstance* h, const char* backend) {
    for (const auto& rule : rules()) {
        SCOPED_TRACE(std::string(backend) + ": " + rule.name);
        rule.check(h);
    }
}

TEST(native, host_interface_rules_hold_for_the_lv2_host) {
    std::string error;
    // The probe plug-in is created at 48000 Hz with a 2048-frame maximum; on failure the error
    // text is printed with the assertion.
    Handle probe = create_by_uri(kProbeUri, 48000.0, 2048, &error);
    ASSERT_TRUE(probe) << error;
    run_rules(probe.get(), "lv2");
}

TEST(native, host_interface_rules_hold_for_the_test_backend) {
    TestUnitScript script;
    // A default script, so the rules are checked against the backend's plain behaviour.
    Handle unit(create_test_unit(script, 2048));
    run_rules(unit.get(), "test backend");
}

TEST(native, host_interface_null_handle_rules) {
    // Each function given a null handle does nothing or returns its failure value.
    QuilletAuInstance* h = nullptr;
    std::vector<float> l(8, 1.0f), r(8, 1.0f);
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    const std::uint8_t some = 1;
    int calls = 0;
    // The list functions must accept a null callback and context as well as a null handle.
    quillet_au_list_effects(nullptr, nullptr);
    quillet_au_destroy(h);
    quillet_au_reset(h);
    EXPECT_EQ(quillet_au_process(h, l.data(), r.data(), 8), 0);
    EXPECT_EQ(l, std::vector<float>(8, 1.0f));
    EXPECT_EQ(quillet_au_set_sample_rate(h, 44100.0), -1);
    EXPECT_EQ(quillet_au_get_state(h, &bytes, &length), -1);
    quillet_au_free_bytes(nullptr);
    EXPECT_EQ(quillet_au_set_state(h, &some, 1), -1);
    // The callback counts its calls through ctx, so a count of 0 proves no preset was reported for
    // the null handle.
    quillet_au_list_presets(
        h, [](void* ctx, int32_t, const char*) { ++*static_cast<int*>(ctx); }, &calls);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(quillet_au_select_preset(h, 0), -1);
    EXPECT_EQ(quillet_au_latency_secs(h), 0.0);
    EXPECT_EQ(quillet_au_take_state_dirty(h), 0);
    EXPECT_FALSE(quillet_au_is_window_open(h));
    // The window calls return nothing, so passing only means that a null handle does not crash.
    quillet_au_open_window(h, "x");
    quillet_au_close_window(h);
    EXPECT_EQ(quillet_au_parameter_count(h), 0u);
    QuilletAuParameterInfo info{};
    EXPECT_EQ(quillet_au_parameter_info(h, 0, &info), -1);
    EXPECT_EQ(quillet_au_get_parameter(h, 0), 0.0f);
    EXPECT_EQ(quillet_au_set_parameter(h, 0, 1.0f), -1);
    quillet_au_list_open_editors(nullptr, nullptr);
}

}  // namespace
}  // namespace quillet::native
