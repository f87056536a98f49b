// Device lists, the server's defaults and stream opening on the PulseAudio
// server. Everything here is ordinary blocking code: each call takes the main
// loop's lock, asks the server and waits (at most kServerTimeout) for its answer.
#include "quillet/engine/pulse_audio_host.hpp"

#include <fmt/format.h>
#include <algorithm>

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pulse/pulse_connection.hpp"
#include "pulse/pulse_stream.hpp"

namespace quillet::engine {
namespace pulse {
namespace {

std::string_view direction_word(DeviceDirection direction) {
    return direction == DeviceDirection::Output ? "output" : "input";
}

// Builds a record from either a sink or a source description, since both carry a name,
// description, sample spec and channel map. A null server name becomes an empty id, and that empty
// id then also serves as the shown name.
template <class Info>
DeviceRecord record_from(const Info& info) {
    DeviceRecord record;
    record.info.id = info.name != nullptr ? info.name : "";
    // A device without a description is shown by its server name.
    record.info.name = info.description != nullptr && info.description[0] != '\0' ? info.description
                                                                                  : record.info.id;
    // Rate and channel count come from the device's own sample spec. The full spec and channel map
    // are kept beside them so that a stream opened later can be set up from this record.
    record.info.sample_rate = info.sample_spec.rate;
    record.info.channels = info.sample_spec.channels;
    record.sample_format = info.sample_spec;
    record.map = info.channel_map;
    return record;
}

// Collects what the list or by-name callbacks deliver during one operation. `failed` records an
// end-of-list error from the server rather than an empty result.
struct RecordQuery {
    std::vector<DeviceRecord> records;
    bool failed = false;
};

// The library calls this once per sink with eol 0, then once with eol positive at the end, or with
// eol negative on error. Only the eol 0 calls that carry info add a record.
void on_sink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* query = static_cast<RecordQuery*>(userdata);
    if (eol < 0)
        query->failed = true;
    else if (eol == 0 && info != nullptr)
        query->records.push_back(record_from(*info));
}

void on_source(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* query = static_cast<RecordQuery*>(userdata);
    if (eol < 0) {
        query->failed = true;
    } else if (eol == 0 && info != nullptr) {
        DeviceRecord record = record_from(*info);
        // A source that replays a sink has a valid `monitor_of_sink` index. Ordinary inputs carry
        // PA_INVALID_INDEX, so only replaying sources are flagged here.
        record.is_monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        query->records.push_back(std::move(record));
    }
}

// Each field stays empty when the server names no default of that kind.
struct DefaultsQuery {
    std::optional<std::string> sink;
    std::optional<std::string> source;
};

void on_server_info(pa_context*, const pa_server_info* info, void* userdata) {
    auto* query = static_cast<DefaultsQuery*>(userdata);
    if (info == nullptr)
        return;
    // An empty name counts as no default, just like a null one.
    if (info->default_sink_name != nullptr && info->default_sink_name[0] != '\0')
        query->sink = info->default_sink_name;
    if (info->default_source_name != nullptr && info->default_source_name[0] != '\0')
        query->source = info->default_source_name;
}

// The calls below need the main loop's lock.

// The server name of the current default device; none when there is none.
DeviceResult<std::optional<std::string>> query_default_id(PulseConnection& connection,
                                                          DeviceDirection direction) {
    // The outer result carries a failed server round trip. The inner optional is empty when the
    // round trip worked but there is no default, so callers must test both levels.
    DefaultsQuery query;
    auto done = connection.complete(
        pa_context_get_server_info(connection.context(), on_server_info, &query));
    if (!done)
        return tl::unexpected(done.error());
    return direction == DeviceDirection::Output ? query.sink : query.source;
}

DeviceResult<std::vector<DeviceRecord>> query_all(PulseConnection& connection,
                                                  DeviceDirection direction) {
    RecordQuery query;
    pa_operation* op =
        direction == DeviceDirection::Output
            ? pa_context_get_sink_info_list(connection.context(), on_sink, &query)
            : pa_context_get_source_info_list(connection.context(), on_source, &query);
    auto done = connection.complete(op);
    if (!done)
        return tl::unexpected(done.error());
    // The operation completed, but the callback saw an error partway through the list. Records
    // gathered before it are discarded.
    if (query.failed) {
        return tl::unexpected(DeviceError{fmt::format(
            "Cannot list the {} devices: {}", direction_word(direction), connection.error_text())});
    }
    return std::move(query.records);
}

DeviceResult<DeviceRecord> query_one(PulseConnection& connection, DeviceDirection direction,
                                     const std::string& id) {
    RecordQuery query;
    pa_operation* op =
        direction == DeviceDirection::Output
            ? pa_context_get_sink_info_by_name(connection.context(), id.c_str(), on_sink, &query)
            : pa_context_get_source_info_by_name(connection.context(), id.c_str(), on_source,
                                                 &query);
    auto done = connection.complete(op);
    if (!done)
        return tl::unexpected(done.error());
    // Asking for a name the server does not know ends with a negative eol, and so does a device
    // that vanished. Both cases, and an empty answer, give the same "not available" error.
    if (query.failed || query.records.empty()) {
        return tl::unexpected(DeviceError{
            fmt::format("The {} device \"{}\" is not available", direction_word(direction), id)});
    }
    return std::move(query.records.front());
}

// Two devices can share a description (two identical interfaces). The user
// picks by name and the preferences remember names, so every name must be one
// device: later ones of a name get " (2)", " (3)"... in list order, and the
// server's own name stays in `id`.
void make_names_unique(std::vector<AudioDeviceInfo>& devices) {
    // `taken` holds every name as it stands after renaming, later entries included. That way a new
    // suffix never equals any name in the list. For example, "USB", "USB", "USB (2)": index 1
    // finds an earlier "USB", "USB (2)" is taken, so it becomes "USB (3)"; index 2 sees no earlier
    // "USB (2)" and keeps its name.
    std::vector<std::string> taken;
    for (const AudioDeviceInfo& d : devices)
        taken.push_back(d.name);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // A copy, because `taken[i]` is overwritten below while `original` is still used to build
        // candidates.
        const std::string original = taken[i];
        if (std::find(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(i), original) ==
            taken.begin() + static_cast<std::ptrdiff_t>(i)) {
            continue;
        }
        std::string unique;
        for (std::size_t n = 2;; ++n) {
            unique = fmt::format("{} ({})", original, n);
            if (std::find(taken.begin(), taken.end(), unique) == taken.end())
                break;
        }
        taken[i] = unique;
        devices[i].name = unique;
    }
}

class PulseAudioHost final : public AudioHost {
  public:
    // Both queries run under one hold of the main loop lock. Failing to read the default does not
    // fail the listing: no device is then marked default. Monitors are dropped before renaming, so
    // suffix numbers count only the devices shown.
    DeviceResult<std::vector<AudioDeviceInfo>> list_devices(DeviceDirection direction) override {
        auto connection = connect();
        if (!connection)
            return tl::unexpected(connection.error());
        PulseLock lock(**connection);
        auto records = query_all(**connection, direction);
        if (!records)
            return tl::unexpected(records.error());
        // The default, when it can be read.
        std::optional<std::string> default_id;
        // True only when the query succeeded and actually named a device.
        if (auto id = query_default_id(**connection, direction); id && *id)
            default_id = **id;
        std::vector<AudioDeviceInfo> devices;
        for (DeviceRecord& record : *records) {
            // Monitors replay an output; they are no input a user records from.
            if (record.is_monitor)
                continue;
            record.info.is_default = default_id && record.info.id == *default_id;
            devices.push_back(std::move(record.info));
        }
        make_names_unique(devices);
        return devices;
    }

    DeviceResult<AudioDeviceInfo> default_device(DeviceDirection direction) override {
        auto connection = connect();
        if (!connection)
            return tl::unexpected(connection.error());
        PulseLock lock(**connection);
        // The record is fetched by the default's name, so a monitor default fails here as it does
        // when opening a stream.
        auto record = query_default(**connection, direction);
        if (!record)
            return tl::unexpected(record.error());
        record->info.is_default = true;
        return std::move(record->info);
    }

    DeviceResult<std::unique_ptr<AudioStream>> open_output_stream(
        const StreamRequest& request, std::unique_ptr<OutputStreamCallbacks> callbacks) override {
        // Both directions share `open`, which differs only in the callbacks type it hands to the
        // stream.
        return open(DeviceDirection::Output, request, std::move(callbacks));
    }

    DeviceResult<std::unique_ptr<AudioStream>> open_input_stream(
        const StreamRequest& request, std::unique_ptr<InputStreamCallbacks> callbacks) override {
        return open(DeviceDirection::Input, request, std::move(callbacks));
    }

  private:
    // The live connection, made again when the server went away since.
    DeviceResult<std::shared_ptr<PulseConnection>> connect() {
        // Serialises callers of the host so that only one of them can replace `connection_` at a
        // time. Readiness itself is read under the main loop lock.
        std::lock_guard guard(mutex_);
        if (connection_) {
            PulseLock lock(*connection_);
            if (connection_->ready())
                return connection_;
        }
        // Streams still on the old connection keep it alive until they go.
        connection_.reset();
        // When this connection fails, `connection_` stays empty and the next call tries again.
        auto fresh = PulseConnection::connect();
        if (!fresh)
            return tl::unexpected(fresh.error());
        connection_ = *fresh;
        return connection_;
    }

    // Takes two round trips: the default's name, then a lookup by that name. Between them the
    // default may change or disappear, in which case the lookup reports the device as unavailable.
    DeviceResult<DeviceRecord> query_default(PulseConnection& connection,
                                             DeviceDirection direction) {
        auto id = query_default_id(connection, direction);
        if (!id)
            return tl::unexpected(id.error());
        if (!*id) {
            return tl::unexpected(DeviceError{fmt::format(
                "The sound server has no default {} device", direction_word(direction))});
        }
        auto record = query_one(connection, direction, **id);
        // Only `on_source` sets `is_monitor`, so this rejection can arise only for input.
        if (record && record->is_monitor) {
            return tl::unexpected(DeviceError{
                fmt::format("The sound server's default input \"{}\" only replays an output",
                            record->info.name)});
        }
        return record;
    }

    template <class Callbacks>
    DeviceResult<std::unique_ptr<AudioStream>> open(DeviceDirection direction,
                                                    const StreamRequest& request,
                                                    std::unique_ptr<Callbacks> callbacks) {
        auto connection = connect();
        if (!connection)
            return tl::unexpected(connection.error());
        // Starts as an error so the variable can be declared outside the locked scope and assigned
        // inside it.
        DeviceResult<DeviceRecord> record = tl::unexpected(DeviceError{});
        {
            PulseLock lock(**connection);
            // "The default" is resolved now and then opened by its name like any
            // other device, so the stream stays where it was opened.
            record = request.device_id ? query_one(**connection, direction, *request.device_id)
                                       : query_default(**connection, direction);
            if (record) {
                // The by-name lookup does not mark the default, so the default is asked for again.
                // If that query fails, the device is simply shown as not the default.
                auto default_id = query_default_id(**connection, direction);
                record->info.is_default =
                    default_id && *default_id && **default_id == record->info.id;
            }
        }
        if (!record)
            return tl::unexpected(record.error());
        // The stream gets a shared owner of the connection, which keeps that connection alive even
        // if `connect()` later replaces `connection_`.
        auto stream =
            std::make_unique<PulseStream>(*connection, std::move(*record), std::move(callbacks));
        // The stream takes the lock itself; on failure it is dropped unlocked.
        auto connected = stream->connect(request.sample_rate, request.channels);
        if (!connected)
            return tl::unexpected(connected.error());
        return std::unique_ptr<AudioStream>(std::move(stream));
    }

    // Guards only `connection_`; server calls are covered by the main loop lock.
    std::mutex mutex_;
    std::shared_ptr<PulseConnection> connection_;
};

}  // namespace
}  // namespace pulse

// The concrete host type lives in an unnamed namespace, so callers obtain it only through this
// function as an `AudioHost`.
std::unique_ptr<AudioHost> make_pulse_audio_host() {
    return std::make_unique<pulse::PulseAudioHost>();
}

}  // namespace quillet::engine
