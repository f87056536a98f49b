// Runs on the mixer thread (live instances) or on an offline render's job.
// Nothing here may wait, allocate or log on the live path.
#include <algorithm>

#include "quillet/au/au_instance.hpp"

namespace quillet::au {

std::int32_t AuInstance::process(std::span<float> left, std::span<float> right,
                                 std::uint32_t rate) noexcept {
    const std::size_t n = std::min(left.size(), right.size());
    if (n == 0)
        return 0;
    rate = std::max(rate, kAuMinSampleRate);

    std::unique_lock guard(lock, std::try_to_lock);
    // Busy with a state restore, a reset or a rate change on another thread: this
    // block passes through rather than waiting for slow work.
    if (!guard.owns_lock() || handle == nullptr)
        return 0;
    if (rate != sample_rate) {
        // A live instance is switched by the registry's loader; until then its
        // blocks pass through. An offline instance has no one else to do it.
        if (shared_)
            return 0;
        if (quillet_au_set_sample_rate(handle, static_cast<double>(rate)) != 0)
            return 0;
        sample_rate = rate;
        latency_secs.store(quillet_au_latency_secs(handle), std::memory_order_relaxed);
    }

    std::int32_t status = 0;
    std::size_t done = 0;
    // The host takes 32-bit frame counts.
    while (done < n && status == 0) {
        const auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(n - done, 1u << 30));
        status = quillet_au_process(handle, left.data() + done, right.data() + done, chunk);
        done += chunk;
    }
    if (quillet_au_take_output_fault(handle) != 0) {
        if (!output_faulty_.exchange(true, std::memory_order_relaxed))
            output_fault_unreported_.store(true, std::memory_order_release);
    } else if (output_faulty_.load(std::memory_order_relaxed)) {
        output_faulty_.store(false, std::memory_order_relaxed);
    }
    if (status != 0) {
        last_failure_status_.store(status, std::memory_order_relaxed);
        if (!failing_.exchange(true, std::memory_order_relaxed)) {
            failure_runs_.fetch_add(1, std::memory_order_release);
        }
    } else if (failing_.load(std::memory_order_relaxed)) {
        failing_.store(false, std::memory_order_relaxed);
    }
    return status;
}

}  // namespace quillet::au

namespace quillet::au {

bool AuInstance::take_output_fault_report() noexcept {
    return output_fault_unreported_.exchange(false, std::memory_order_acq_rel);
}

}  // namespace quillet::au
