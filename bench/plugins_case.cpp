// plugins: what hosting costs per insert and 512-frame block. Times
// AuInstance::process around an LV2 amplifier (swh "amp", a mono plug-in run once
// per channel) against the same plug-in's run() called directly on two
// instances, in the same run; the difference is the host's own cost.
#include <dlfcn.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_case.hpp"
#include "quillet/au/au_instance.hpp"
#include "quillet/native/au_host.hpp"

namespace {

constexpr const char* kAmpUri = "http://plugin.org.uk/swh-plugins/amp";
// Frames per block on both paths: the direct path passes it to run() as the sample count, and the
// test buffers are this long.
constexpr std::uint32_t kBlock = 512;
// Used for the test tone, for instantiating the direct copies and, cast to an integer, for the
// hosted instance, so both paths run at the same rate.
constexpr double kRate = 48000.0;

// Builds a slot with id 1 and fills its component codes from the effect list entry whose maker and
// name both match; with no match they keep their defaults, and with several matches the last one
// reported wins.
quillet::settings::AuPluginSlot amp_slot() {
    quillet::settings::AuPluginSlot slot;
    slot.id = 1;
    quillet_au_list_effects(
        [](void* ctx, uint32_t type, uint32_t subtype, uint32_t manufacturer, uint32_t,
           const char* name, const char* maker) {
            // The match is by display strings, not by the URI, so this callback returns early for
            // every other listed effect.
            if (std::string(maker) != "Steve Harris" || std::string(name) != "Simple amplifier") {
                return;
            }
            // ctx is the &slot passed after this lambda.
            auto* s = static_cast<quillet::settings::AuPluginSlot*>(ctx);
            s->component_type = type;
            s->component_subtype = subtype;
            s->component_manufacturer = manufacturer;
        },
        &slot);
    return slot;
}

// Returns the first amp-swh.lv2/plugin-linux.so found, looking in the user's ~/.lv2 before the
// system directories, or an empty string if none exists.
std::string amp_binary() {
    std::vector<std::string> dirs;
    // With HOME unset only the system directories are searched.
    if (const char* home = std::getenv("HOME"))
        dirs.push_back(std::string(home) + "/.lv2");
    for (const char* d : {"/usr/lib/x86_64-linux-gnu/lv2", "/usr/lib/lv2", "/usr/local/lib/lv2"}) {
        dirs.push_back(d);
    }
    for (const auto& d : dirs) {
        const auto path = std::filesystem::path(d) / "amp-swh.lv2" / "plugin-linux.so";
        if (std::filesystem::exists(path))
            return path.string();
    }
    return {};
}

// The amplifier driven directly: two instances (left, right), ports connected
// once, run() per block. Nothing else.
struct DirectAmp {
    // Descriptor picked by URI in open(); both handles are instances of it and the destructor uses
    // it to tear them down.
    const LV2_Descriptor* d = nullptr;
    // One instance per channel, left then right, since the plug-in is mono.
    LV2_Handle h[2] = {nullptr, nullptr};
    // Both instances read control port 0 from this one float, which stays at its initial value
    // throughout.
    float gain = 0.0f;

    // The ports keep pointers into left and right, so those vectors must outlive this object and
    // must not be resized.
    bool open(const std::string& binary, std::vector<float>& left, std::vector<float>& right) {
        void* lib = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr)
            return false;
        auto fn = reinterpret_cast<LV2_Descriptor_Function>(dlsym(lib, "lv2_descriptor"));
        // Walks descriptor indices until the URI matches, leaving d on it, or until the function
        // returns null, leaving d null; if dlsym found nothing the loop never runs and d stays
        // null.
        for (std::uint32_t i = 0; fn != nullptr && (d = fn(i)) != nullptr; ++i) {
            if (std::string(d->URI) == kAmpUri)
                break;
        }
        if (d == nullptr)
            return false;
        static const LV2_Feature* const kNoFeatures[] = {nullptr};
        // Bundle path handed to instantiate, with a trailing slash.
        const std::string bundle = std::filesystem::path(binary).parent_path().string() + "/";
        float* channel[2] = {left.data(), right.data()};
        for (int c = 0; c < 2; ++c) {
            h[c] = d->instantiate(d, kRate, bundle.c_str(), kNoFeatures);
            if (h[c] == nullptr)
                return false;
            d->connect_port(h[c], 0, &gain);
            // Ports 1 and 2 share the channel buffer, so the plug-in works in place and each block
            // is fed the previous block's output.
            d->connect_port(h[c], 1, channel[c]);
            d->connect_port(h[c], 2, channel[c]);
            // activate is optional in a descriptor, so it is called only when present.
            if (d->activate)
                d->activate(h[c]);
        }
        return true;
    }
    // Valid only after open() returned true; d and both handles are used unchecked.
    void run() {
        d->run(h[0], kBlock);
        d->run(h[1], kBlock);
    }
    ~DirectAmp() {
        // Null handles are skipped, so after a failed open only the instances actually created are
        // cleaned up.
        for (auto* handle : h) {
            if (handle == nullptr)
                continue;
            if (d->deactivate)
                d->deactivate(handle);
            d->cleanup(handle);
        }
    }
};

int run_plugins_case(const std::vector<std::string>& args) {
    // Defaults to 20000 blocks; a non-numeric or non-positive argument makes atoi's result fall
    // back to 1.
    const int blocks = args.empty() ? 20000 : std::max(1, std::atoi(args[0].c_str()));
    std::vector<float> left(kBlock), right(kBlock);
    for (std::uint32_t i = 0; i < kBlock; ++i) {
        // Half-amplitude 440 Hz on the left and 660 Hz on the right.
        left[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * i / kRate));
        right[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 660.0 * i / kRate));
    }

    const auto slot = amp_slot();
    // A subtype still zero means the list callback found no matching effect.
    if (slot.component_subtype == 0) {
        fmt::print("plugins: {} is not installed (swh-lv2)\n", kAmpUri);
        return 1;
    }
    auto created = quillet::au::AuInstance::create(slot, static_cast<std::uint32_t>(kRate));
    if (!created) {
        fmt::print("plugins: {}\n", created.error().to_string());
        return 1;
    }
    auto& instance = **created;

    DirectAmp direct;
    // Copies, so the in-place direct path never changes the buffers the hosted path reads.
    std::vector<float> dl = left, dr = right;
    if (!direct.open(amp_binary(), dl, dr)) {
        fmt::print("plugins: cannot run {} directly\n", kAmpUri);
        return 1;
    }

    const int repeats = 7;
    // Best of seven repeats for each path, timed one after the other in the same process.
    const double hosted = quillet::bench::best_seconds(repeats, [&] {
        for (int b = 0; b < blocks; ++b)
            instance.process(left, right, 48000);
    });
    const double bare = quillet::bench::best_seconds(repeats, [&] {
        for (int b = 0; b < blocks; ++b)
            direct.run();
    });
    // Per-block microseconds, e.g. 0.2 s over 20000 blocks is 10 us/block.
    const double hosted_us = hosted / blocks * 1e6;
    const double bare_us = bare / blocks * 1e6;
    quillet::bench::print_figure("au_instance_process", hosted_us, "us/block");
    quillet::bench::print_figure("lv2_run_direct", bare_us, "us/block");
    // The difference is the host's cost, and it is also reported as the case's result.
    quillet::bench::print_figure("host_overhead", hosted_us - bare_us, "us/block");
    quillet::bench::print_result(hosted_us - bare_us, "us/block");
    return 0;
}

QUILLET_BENCH_CASE("plugins",
                   "per-block cost of hosting an LV2 amplifier (512 frames) over its own run()",
                   run_plugins_case);

}  // namespace
