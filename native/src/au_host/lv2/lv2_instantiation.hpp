// Loading a plug-in binary and instantiating it.
//
// Binaries stay loaded for the rest of the process once opened: a plug-in may
// leave threads or callbacks behind, and an instantiation we stopped waiting for
// may still be running inside the library.
//
// A plug-in's instantiate() cannot be interrupted, so it runs on a helper thread
// and the caller gives up waiting after a time-out; an instance that arrives
// after that is cleaned up by the helper itself.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillet::native::lv2 {

// One opened plug-in binary. `lock` serialises the calls LV2 forbids to overlap
// within one binary (descriptor discovery, instantiation).
struct Lv2Library {
    void* handle = nullptr;
    std::mutex lock;
};

// Opens (once per process) the binary at `path`; null with `error` set on failure.
std::shared_ptr<Lv2Library> open_library(const std::string& path, std::string& error);

// The binary's descriptor for `uri`, or null.
const LV2_Descriptor* find_descriptor(Lv2Library& library, const std::string& uri);

// The features handed to instantiate(); the plug-in may keep pointers into them
// for its whole life, so they live as long as the instances made with them.
struct HostFeatures {
    HostFeatures(double sample_rate, std::uint32_t max_frames);
    HostFeatures(const HostFeatures&) = delete;
    HostFeatures& operator=(const HostFeatures&) = delete;

    float sample_rate;
    std::int32_t min_block = 1;
    std::int32_t max_block;
    std::int32_t nominal_block;
    LV2_Options_Option options[5];
    LV2_Feature map;
    LV2_Feature unmap;
    LV2_Feature options_feature;
    LV2_Feature bounded_block;
    const LV2_Feature* list[5];
};

struct InstantiationResult {
    std::vector<LV2_Handle> handles;  // `count` handles, or none on failure
    bool timed_out = false;
};

// Instantiates `count` instances of `descriptor` on a helper thread and waits at
// most instantiation_timeout(). All or nothing: a partial result is cleaned up.
InstantiationResult instantiate_with_timeout(std::shared_ptr<Lv2Library> library,
                                             const LV2_Descriptor* descriptor, double sample_rate,
                                             const std::string& bundle_path,
                                             std::shared_ptr<HostFeatures> features,
                                             unsigned count);

std::chrono::milliseconds instantiation_timeout() noexcept;
// Tests shorten the time-out; the program never changes it.
void set_instantiation_timeout(std::chrono::milliseconds timeout) noexcept;

}  // namespace quillet::native::lv2
