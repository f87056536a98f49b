/*
 * Opens plug-in binaries once per process, finds descriptors in them and builds the feature set
 * passed to instantiate(). Instantiation runs on a detached helper thread, and the caller waits
 * for it with a time-out. A Pending block, held by both threads through a shared_ptr, carries the
 * outcome. The helper sets done and the handles under Pending's lock. When the wait runs out, the
 * caller sets abandoned under the same lock, and the helper then cleans up what it made. Library
 * calls that must not overlap take the Lv2Library lock.
 */
#include "au_host/lv2/lv2_instantiation.hpp"

#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <condition_variable>
#include <thread>
#include <unordered_map>

#include "au_host/lv2/urid_map.hpp"
#include "quillet/base/thread_name.hpp"

namespace quillet::native::lv2 {
namespace {

// In milliseconds. It is read afresh at each wait, so a new value applies only to later
// instantiations.
std::atomic<std::int64_t> g_timeout_ms{8000};

struct LibraryCache {
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<Lv2Library>> libraries;
};

LibraryCache& library_cache() {
    // Never destroyed, and no entry is ever removed, so no cached binary is closed.
    static LibraryCache* cache = new LibraryCache();
    return *cache;
}

// Shared between the waiting caller and the helper thread; whichever finishes
// last frees it.
struct Pending {
    std::mutex lock;
    std::condition_variable done_cv;
    bool done = false;
    bool abandoned = false;
    std::vector<LV2_Handle> handles;
};

void cleanup_all(Lv2Library& library, const LV2_Descriptor* d, std::vector<LV2_Handle>& handles) {
    std::lock_guard lock(library.lock);
    for (LV2_Handle h : handles)
        d->cleanup(h);
    handles.clear();
}

}  // namespace

std::shared_ptr<Lv2Library> open_library(const std::string& path, std::string& error) {
    auto& cache = library_cache();
    std::lock_guard lock(cache.lock);
    auto it = cache.libraries.find(path);
    if (it != cache.libraries.end())
        return it->second;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        // dlerror() may return null, and the path then serves as the message. A failed open is not
        // cached, so the next call for the same path tries again.
        error = why ? why : path;
        return nullptr;
    }
    auto library = std::make_shared<Lv2Library>();
    library->handle = handle;
    cache.libraries.emplace(path, library);
    return library;
}

const LV2_Descriptor* find_descriptor(Lv2Library& library, const std::string& uri) {
    std::lock_guard lock(library.lock);
    auto fn = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library.handle, "lv2_descriptor"));
    if (fn == nullptr)
        return nullptr;
    // Descriptor indices run from 0 until the function returns null; a descriptor without a URI is
    // skipped.
    for (std::uint32_t i = 0;; ++i) {
        const LV2_Descriptor* d = fn(i);
        if (d == nullptr)
            return nullptr;
        if (d->URI != nullptr && uri == d->URI)
            return d;
    }
}

HostFeatures::HostFeatures(double rate, std::uint32_t max_frames)
    : sample_rate(static_cast<float>(rate)),
      max_block(static_cast<std::int32_t>(max_frames)),
      nominal_block(static_cast<std::int32_t>(std::min<std::uint32_t>(512, max_frames))) {
    auto& urids = UridMap::instance();
    const LV2_URID atom_int = urids.map(LV2_ATOM__Int);
    const LV2_URID atom_float = urids.map(LV2_ATOM__Float);
    // Each option points at a member of this object. That is why the object cannot be copied and
    // is shared through a shared_ptr.
    options[0] = {LV2_OPTIONS_INSTANCE, 0,          urids.map(LV2_PARAMETERS__sampleRate),
                  sizeof(float),        atom_float, &sample_rate};
    options[1] = {LV2_OPTIONS_INSTANCE, 0,        urids.map(LV2_BUF_SIZE__minBlockLength),
                  sizeof(std::int32_t), atom_int, &min_block};
    options[2] = {LV2_OPTIONS_INSTANCE, 0,        urids.map(LV2_BUF_SIZE__maxBlockLength),
                  sizeof(std::int32_t), atom_int, &max_block};
    options[3] = {LV2_OPTIONS_INSTANCE, 0,        urids.map(LV2_BUF_SIZE__nominalBlockLength),
                  sizeof(std::int32_t), atom_int, &nominal_block};
    // This all-zero entry ends the options array; list[4] likewise ends the feature list.
    options[4] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    map = {LV2_URID__map, urids.map_feature()};
    unmap = {LV2_URID__unmap, urids.unmap_feature()};
    options_feature = {LV2_OPTIONS__options, options};
    bounded_block = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
    list[0] = &map;
    list[1] = &unmap;
    list[2] = &options_feature;
    list[3] = &bounded_block;
    list[4] = nullptr;
}

std::chrono::milliseconds instantiation_timeout() noexcept {
    return std::chrono::milliseconds(g_timeout_ms.load(std::memory_order_relaxed));
}

void set_instantiation_timeout(std::chrono::milliseconds timeout) noexcept {
    g_timeout_ms.store(timeout.count(), std::memory_order_relaxed);
}

InstantiationResult instantiate_with_timeout(std::shared_ptr<Lv2Library> library,
                                             const LV2_Descriptor* descriptor, double sample_rate,
                                             const std::string& bundle_path,
                                             std::shared_ptr<HostFeatures> features,
                                             unsigned count) {
    InstantiationResult result;
    auto pending = std::make_shared<Pending>();
    try {
        std::thread([pending, library, descriptor, sample_rate, bundle = bundle_path, features,
                     count] {
            base::set_current_thread_name("quillet-au-inst");
            std::vector<LV2_Handle> made;
            {
                std::lock_guard lock(library->lock);
                for (unsigned i = 0; i < count; ++i) {
                    LV2_Handle h = descriptor->instantiate(descriptor, sample_rate, bundle.c_str(),
                                                           features->list);
                    if (h == nullptr)
                        break;
                    made.push_back(h);
                }
            }
            // A partial set is cleaned up here, which leaves made empty, so the caller sees no
            // handles rather than fewer than count.
            if (made.size() != count)
                cleanup_all(*library, descriptor, made);
            // Checked under the same lock the caller sets abandoned under. Either the caller is
            // still waiting and takes the handles, or it has given up and the helper frees them.
            std::unique_lock lock(pending->lock);
            if (pending->abandoned) {
                lock.unlock();
                cleanup_all(*library, descriptor, made);
                return;
            }
            pending->handles = std::move(made);
            pending->done = true;
            pending->done_cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // The result has no handles and timed_out false, which the caller reads as a failed
        // instantiation.
        return result;  // no thread, no instance
    }

    std::unique_lock lock(pending->lock);
    // The predicate is evaluated under the lock, so a done set just before the deadline is still
    // seen and its handles are taken.
    if (!pending->done_cv.wait_for(lock, instantiation_timeout(), [&] { return pending->done; })) {
        pending->abandoned = true;
        result.timed_out = true;
        return result;
    }
    result.handles = std::move(pending->handles);
    return result;
}

}  // namespace quillet::native::lv2
