#include "quillet/engine/recorder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <vector>

#include "quillet/base/log.hpp"
#include "quillet/base/thread_name.hpp"
#include "quillet/dsp/resampler.hpp"
#include "quillet/engine/audio_system.hpp"

namespace quillet::engine {

std::uint16_t recorded_channels(InputChannelMode mode, std::uint16_t device_channels) {
    if (mode == InputChannelMode::Single || device_channels < 2)
        return 1;
    return 2;
}

PickedChannels picked_channels(InputChannelMode mode, std::uint16_t index,
                               std::uint16_t device_channels) {
    const std::uint16_t last = static_cast<std::uint16_t>(std::max<int>(device_channels, 1) - 1);
    switch (mode) {
        case InputChannelMode::Default:
            return {0, std::min<std::uint16_t>(1, last)};
        case InputChannelMode::Single: {
            const std::uint16_t c = std::min(index, last);
            return {c, c};
        }
        case InputChannelMode::Pair:
            if (device_channels < 2)
                return {0, 0};
            return {std::min(index, last),
                    std::min<std::uint16_t>(
                        static_cast<std::uint16_t>(std::min<int>(index + 1, last)), last)};
    }
    return {0, 0};
}

RecorderSession::~RecorderSession() {
    input_stream.reset();
    if (shared)
        shared->stop_flag.store(true, std::memory_order_release);
    if (writer_thread.joinable())
        writer_thread.join();
}

}  // namespace quillet::engine

namespace quillet::engine {

namespace {
constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr std::size_t kWriterBlock = 4096;
constexpr std::size_t kResamplerChunk = 512;

void append_block(RecorderShared& shared, std::span<const float> samples) {
    std::unique_lock lock(shared.sink.lock);
    if (!shared.sink.sink)
        return;
    if (!samples.empty() && !shared.write_failed.load(kRelaxed)) {
        if (!shared.sink.sink->append(samples))
            shared.write_failed.store(true, kRelease);
    }
    shared.frames_written.store(shared.sink.sink->frames(), kRelease);
}

void input_stream_error(RecorderShared& shared, std::string_view text) {
    base::log_error("quillet_engine::recorder", "{} input stream error: {}", kAudioSystemName,
                    text);
    if (!shared.device_failed.load(kAcquire)) {
        shared.device_error.assign(text);
        shared.device_failed.store(true, kRelease);
    }
}

}  // namespace

void input_callback(InputCallbackState& state, std::span<const float> in) noexcept {
    const std::size_t d = state.device_channels;
    const std::size_t frames = in.size() / d;
    const PickedChannels pick = picked_channels(state.mode, state.index, state.device_channels);
    const std::uint64_t capacity = state.ring.capacity();
    std::uint64_t room = capacity - state.ring.len();
    std::uint64_t dropped = 0;
    float peak = 0.0f;
    for (std::size_t f = 0; f < frames; ++f) {
        const float* frame = in.data() + f * d;
        const float a = frame[pick.first];
        const float b = frame[pick.second];
        peak = std::max(peak, std::abs(a));
        if (state.channels == 2)
            peak = std::max(peak, std::abs(b));
        // Whole frames only: a frame cut in two would swap left and right for
        // the rest of the take.
        if (room < state.channels) {
            room = capacity - state.ring.len();
            if (room < state.channels) {
                ++dropped;
                continue;
            }
        }
        state.ring.push(a);
        if (state.channels == 2)
            state.ring.push(b);
        room -= state.channels;
    }
    if (dropped != 0)
        state.shared->dropped_frames.fetch_add(dropped, kRelaxed);
    state.shared->input_peak.store(peak, kRelaxed);
}

void recorder_writer(RecorderThreadState state) {
    RecorderShared& shared = *state.shared;
    const std::size_t c = state.channels;
    const std::uint32_t target = std::max<std::uint32_t>(state.project_rate, 8000);
    std::optional<dsp::Resampler> resampler;
    if (state.device_rate != target)
        resampler.emplace(c, state.device_rate, target, kResamplerChunk,
                          dsp::ResamplerMode::Realtime);
    std::vector<float> input;
    input.reserve(kWriterBlock);
    std::vector<float> output;
    output.reserve(kWriterBlock * 4);
    for (;;) {
        while (input.size() < kWriterBlock) {
            auto pieces = state.ring.read_available(kWriterBlock - input.size());
            if (pieces.size() == 0)
                break;
            input.insert(input.end(), pieces.first.begin(), pieces.first.end());
            input.insert(input.end(), pieces.second.begin(), pieces.second.end());
            state.ring.consume(pieces.size());
        }
        const std::size_t f = input.size() / c * c;
        if (f > 0) {
            const std::span<const float> block(input.data(), f);
            if (resampler) {
                resampler->process(block, output);
                append_block(shared, output);
            } else {
                append_block(shared, block);
            }
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(f));
            continue;
        }
        if (shared.stop_flag.load(kAcquire))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (resampler) {
        resampler->flush(output);
        append_block(shared, output);
    }
}

tl::expected<void, EngineError> begin_recording(AudioSystem& audio, std::uint64_t track_id,
                                                std::uint64_t start_frame,
                                                std::uint32_t project_rate) {
    if (!audio.host)
        return tl::unexpected(EngineError::no_input_device());
    std::optional<AudioDeviceInfo> device;
    if (audio.input_device_name) {
        auto devices = audio.host->list_devices(DeviceDirection::Input);
        if (devices) {
            for (auto& d : *devices) {
                if (d.name == *audio.input_device_name) {
                    device = std::move(d);
                    break;
                }
            }
        }
    }
    if (!device) {
        auto fallback = audio.host->default_device(DeviceDirection::Input);
        if (!fallback)
            return tl::unexpected(EngineError::no_input_device());
        device = std::move(*fallback);
    }
    const std::uint32_t device_rate = std::max<std::uint32_t>(device->sample_rate, 8000);
    const std::uint16_t device_channels = std::max<std::uint16_t>(device->channels, 1);
    const std::uint16_t channels = recorded_channels(audio.input_channel_mode, device_channels);
    const std::uint32_t rate = std::max<std::uint32_t>(project_rate, 8000);

    auto shared = std::make_shared<RecorderShared>();
    auto sink = core::RecordingSink::create("Mic Recording", rate, channels);
    if (!sink)
        return tl::unexpected(EngineError::core(sink.error()));
    shared->sink.sink.emplace(std::move(*sink));

    auto [producer, consumer] =
        SpscRing<float>::create(static_cast<std::uint64_t>(device_rate) * channels);

    auto input = std::make_shared<InputCallbackState>();
    input->shared = shared;
    input->ring = std::move(producer);
    input->mode = audio.input_channel_mode;
    input->index = audio.input_channel_index;
    input->device_channels = device_channels;
    input->channels = channels;
    StreamRequest request;
    request.device_id = device->id;
    request.sample_rate = device_rate;
    request.channels = device_channels;
    auto stream = audio.host->open_input_stream(
        request,
        make_input_callbacks(
            [input](std::span<const float> in, std::uint16_t) noexcept {
                input_callback(*input, in);
            },
            [shared](std::string_view text) noexcept { input_stream_error(*shared, text); }));
    if (!stream)
        return tl::unexpected(EngineError::stream(std::move(stream.error().text)));

    RecorderThreadState thread_state;
    thread_state.shared = shared;
    thread_state.ring = std::move(consumer);
    thread_state.channels = channels;
    thread_state.device_rate = device_rate;
    thread_state.project_rate = rate;
    auto session = std::make_unique<RecorderSession>();
    try {
        session->writer_thread = std::thread([s = std::move(thread_state)]() mutable {
            base::set_current_thread_name(kRecorderThreadName);
            recorder_writer(std::move(s));
        });
    } catch (const std::system_error& e) {
        return tl::unexpected(EngineError::stream(e.what()));
    }
    session->shared = std::move(shared);
    session->track_id = track_id;
    session->start_frame = start_frame;
    session->project_rate = rate;
    session->input_stream = std::move(*stream);
    audio.recording = std::move(session);
    return {};
}

bool recording_failed(const AudioSystem& audio) {
    if (!audio.recording)
        return false;
    const RecorderShared& s = *audio.recording->shared;
    return s.device_failed.load(kAcquire) || s.write_failed.load(kAcquire);
}

tl::expected<std::optional<FinishedRecording>, EngineError> finish_recording(AudioSystem& audio) {
    if (audio.engine)
        audio.engine->shared->playing.store(false, kRelease);
    if (!audio.recording)
        return std::optional<FinishedRecording>{};
    std::unique_ptr<RecorderSession> session = std::move(audio.recording);
    // The producer stops before the consumer: everything pushed reaches the file.
    session->input_stream.reset();
    session->shared->stop_flag.store(true, kRelease);
    if (session->writer_thread.joinable())
        session->writer_thread.join();
    RecorderShared& shared = *session->shared;

    std::optional<core::RecordingSink> sink;
    {
        std::unique_lock lock(shared.sink.lock);
        if (shared.sink.sink) {
            sink.emplace(std::move(*shared.sink.sink));
            shared.sink.sink.reset();
        }
    }
    if (!sink)
        return tl::unexpected(EngineError::stream("Recording sink already finalized"));
    core::RecordingSink::Finished finished = std::move(*sink).finish();
    if (!finished.asset)
        return tl::unexpected(EngineError::core(finished.asset.error()));

    FinishedRecording out;
    out.track_id = session->track_id;
    out.start_frame = session->start_frame;
    out.asset = std::move(*finished.asset);
    if (shared.device_failed.load(kAcquire))
        out.error = EngineError::stream(shared.device_error);
    else if (finished.write_error)
        out.error = EngineError::core(*finished.write_error);
    else if (const auto lost = shared.dropped_frames.load(kRelaxed); lost != 0)
        out.error = EngineError::stream(
            fmt::format("{} input frames lost: the recorder fell behind", lost));
    return std::optional<FinishedRecording>(std::move(out));
}

}  // namespace quillet::engine
