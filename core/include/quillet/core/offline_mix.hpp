// The offline mix: any range of a project rendered to stereo the way playback
// renders it, for export and for stems.
//
// Every audible track goes through its channel strip, its plug-in inserts,
// delay compensation, volume automation, gain and pan; the sum through the
// master gain, the master EQ and compressor, the master inserts, the limiter
// and the soft clip. The render owns all of it (strips, delay lines, master bus
// and plug-in instances made for the render and destroyed after it) and shares
// nothing with the live mixer but the immutable assets and the noise profile.
//
// Latency: a track whose processing adds less delay than the slowest audible
// track is held back by the difference, so all tracks meet aligned at the
// master; automation follows the same delay. The whole chain's delay (the
// slowest track, the master inserts and the limiter's look-ahead) is rendered
// as a pre-roll and dropped, so output frame 0 is the processed audio of the
// range's first frame, and the render runs that far past the range's end to let
// the delayed audio out.
//
// Tracks are rendered ahead of the mix, several blocks at a time and in
// parallel on the worker pool, each into its own buffers, and summed in track
// order afterwards. A track always runs its chain in 4096-frame steps from where
// the render started, whoever asks for how much, so the result is the same
// sample for sample whatever the number of threads or the size of the requests.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "quillet/au/au_instance.hpp"
#include "quillet/core/project.hpp"
#include "quillet/dsp/channel_strip.hpp"
#include "quillet/dsp/master_bus.hpp"
#include "quillet/dsp/pdc_delay.hpp"
#include "quillet/settings/au_plugin_slot.hpp"

namespace quillet::core {

// Blocks are at most this long (the encoders' block size); tracks run their
// chains in steps of this size.
inline constexpr std::size_t kMixBlockFrames = 4096;
// Tracks render this many blocks ahead per parallel pass: enough work per task
// that the pool's hand-over costs vanish, little enough memory per track.
inline constexpr std::size_t kMixAheadBlocks = 8;

// The plug-in instances of one insert chain of an offline render, in slot
// order: one per enabled slot whose plug-in could be created.
using OfflineInserts = std::vector<std::unique_ptr<au::AuInstance>>;

// Creates the instances of the enabled slots at `sample_rate`; a plug-in that
// cannot be created is left out without a message. Blocks while plug-ins load.
// `created_ids`, when given, receives the ids of the slots that got one.
OfflineInserts create_offline_inserts(std::span<const settings::AuPluginSlot> slots,
                                      std::uint32_t sample_rate,
                                      std::vector<std::uint64_t>* created_ids = nullptr);
// The frames the instances delay the signal by, together: each latency
// (negative or undefined counts as 0) times max(rate, 8000), rounded.
std::uint64_t offline_inserts_latency(const OfflineInserts& inserts, std::uint32_t sample_rate);
// Runs the block through every instance in order.
void process_offline_inserts(OfflineInserts& inserts, std::span<float> left, std::span<float> right,
                             std::uint32_t sample_rate) noexcept;
// Destroys every instance's plug-in (under its lock) and empties the list.
void destroy_offline_au_instances(OfflineInserts& inserts);

// The chain of one project track in an offline mix.
struct OfflineTrackChain {
    explicit OfflineTrackChain(float sample_rate) : strip(sample_rate) {}
    ~OfflineTrackChain();
    OfflineTrackChain(const OfflineTrackChain&) = delete;
    OfflineTrackChain& operator=(const OfflineTrackChain&) = delete;

    dsp::ChannelStrip strip;
    OfflineInserts inserts;
    // The delay this track's own processing adds, in frames.
    std::uint64_t latency = 0;
    // Holds the track back to the slowest audible track.
    dsp::PdcDelay pdc;
    // The track's processed audio ahead of the mix, before gain, pan and the
    // sum: frames [MixRenderContext::ahead_start, + ahead_frames).
    std::vector<float> left;
    std::vector<float> right;
    bool audible = false;
};

// Everything one offline mix owns.
struct MixRenderContext {
    // Builds the chains, delay compensation and master bus for a render whose
    // clip audio stops at `render_end`.
    MixRenderContext(Project source, std::uint64_t end);
    ~MixRenderContext();
    MixRenderContext(const MixRenderContext&) = delete;
    MixRenderContext& operator=(const MixRenderContext&) = delete;

    // Frames to render and drop before the first output frame.
    std::uint64_t preroll() const { return preroll_frames; }

    std::uint64_t render_end = 0;
    Project project;
    std::vector<std::unique_ptr<OfflineTrackChain>> chains;
    bool any_solo = false;
    std::uint32_t sample_rate = 0;
    // Volume automation lags the render position by this (the slowest track's
    // latency), so it stays on the audio it was drawn against.
    std::uint64_t automation_offset = 0;
    float master_gain = 1.0f;
    dsp::MasterBus master_bus;
    OfflineInserts master_inserts;
    std::uint64_t preroll_frames = 0;
    // Tracks render in parallel on the pool; false renders them one after the
    // other on the calling thread (same result).
    bool parallel_tracks = true;
    // The stretch every audible track has rendered ahead: timeline frames
    // [ahead_start, ahead_start + ahead_frames).
    std::uint64_t ahead_start = 0;
    std::size_t ahead_frames = 0;
};

// Renders the block of the mix starting at timeline frame `start` into the two
// buffers (the shorter length counts).
void render_mix_block(MixRenderContext& context, std::uint64_t start, std::span<float> left,
                      std::span<float> right);

// The block source of a mix export: drops the pre-roll first, then hands out
// consecutive blocks from the range start.
class MixRenderCursor {
  public:
    MixRenderCursor(MixRenderContext& context, std::uint64_t start)
        : context_(context), position_(start), preroll_(context.preroll()) {}

    void next_block(std::span<float> left, std::span<float> right);
    std::uint64_t position() const { return position_; }

  private:
    MixRenderContext& context_;
    std::uint64_t position_;
    std::uint64_t preroll_;
    std::vector<float> discard_left_;
    std::vector<float> discard_right_;
};

// One track alone, for a stem: strip, inserts, automation, gain and pan and the
// soft clip; no delay compensation, no master. A track whose processing has
// latency comes out late by it.
struct TrackRenderContext {
    // `track` from `project` (its rate and noise profile).
    TrackRenderContext(const Project& project, const Track& track);
    ~TrackRenderContext();
    TrackRenderContext(const TrackRenderContext&) = delete;
    TrackRenderContext& operator=(const TrackRenderContext&) = delete;

    Track track;
    std::uint64_t position = 0;
    dsp::ChannelStrip strip;
    OfflineInserts inserts;
    std::uint32_t sample_rate = 0;
    float left_gain = 1.0f;
    float right_gain = 1.0f;
};

// Renders the next block of the stem and advances its position.
void render_track_block(TrackRenderContext& context, std::span<float> left, std::span<float> right);

}  // namespace quillet::core
