/*
 * Gives each saved-project record a JSON key table and reads or writes the whole manifest through
 * the generic record reader and writer. Each RecordTraits table lists a record's keys in writing
 * order and marks which keys a reader may miss. Nested records and vectors go through their own
 * tables, here or in the settings tables. ViewMode has a hand-written codec that accepts a bare
 * name or a one-key object with a null value. encode_project_manifest and parse_project_manifest
 * are the entry points.
 */
#include "project_file/project_manifest.hpp"

#include <fmt/format.h>

#include "project_file/settings_json.hpp"

namespace quillet::core {
namespace json {

QUILLET_JSON_RECORD(Rgb, "color", true);
QUILLET_JSON_RECORD(FrameRange, "loop_range", true);
QUILLET_JSON_RECORD(AutomationPoint, "AutomationPoint", false);
QUILLET_JSON_RECORD(Marker, "Marker", false);
QUILLET_JSON_RECORD(SavedAssetMeta, "SavedAssetMeta", false);
QUILLET_JSON_RECORD(SavedClip, "SavedClip", false);
QUILLET_JSON_RECORD(SavedTrack, "SavedTrack", false);
QUILLET_JSON_RECORD(ProjectManifest, "ProjectManifest", false);

namespace {

// The index order maps names to ViewMode values for both reading and writing: "Spectrogram" sits
// at 1, so it reads as static_cast<ViewMode>(1), and that value writes back as "Spectrogram".
constexpr std::string_view kViewModeNames[] = {"Waveform", "Spectrogram", "Split"};

// Linear search with an exact, case-sensitive match, so "split" gives nullopt.
std::optional<ViewMode> view_mode_named(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kViewModeNames); ++i) {
        if (kViewModeNames[i] == name)
            return static_cast<ViewMode>(i);
    }
    return std::nullopt;
}

// Always returns what reader.fail returns, so callers can pass the failure straight up. The names
// listed in the message must be kept in step with kViewModeNames.
bool unknown_view_mode(Reader& reader, std::string_view name) {
    return reader.fail(
        fmt::format("unknown variant `{}`, expected one of `Waveform`, `Spectrogram`, `Split`",
                    quotable_text(name, 64)));
}

// {"Split":null}: exactly one key, a mode name, whose value is null.
class ViewModeObjectFrame final : public Frame {
  public:
    explicit ViewModeObjectFrame(ViewMode& out) : out_(out) {}
    // Called once per event after the opening brace: first a key, then null, then the closing
    // brace. The mode is stored in out_ as soon as the key matches, before the null and the brace
    // are checked. An empty object fails in the Key state, and a second key fails in the End
    // state.
    Step on_event(const Event& event, Reader& reader) override {
        switch (state_) {
            case State::Key:
                if (event.kind != Event::Kind::Key) {
                    reader.fail("invalid type: map, expected a ViewMode");
                    return Step::Failed;
                }
                if (auto mode = view_mode_named(event.text)) {
                    out_ = *mode;
                } else {
                    unknown_view_mode(reader, event.text);
                    return Step::Failed;
                }
                state_ = State::Value;
                return Step::Continue;
            case State::Value:
                // Only null is accepted here, so {"Split":{}} or {"Split":1} fails.
                if (event.kind != Event::Kind::Null) {
                    reader.type_error(event, "unit value");
                    return Step::Failed;
                }
                state_ = State::End;
                return Step::Continue;
            case State::End:
                if (event.kind != Event::Kind::EndObject) {
                    reader.fail("invalid type: map, expected a ViewMode");
                    return Step::Failed;
                }
                return Step::Finished;
        }
        // Reached only if state_ holds a value outside the three states.
        return Step::Failed;
    }

  private:
    enum class State { Key, Value, End };
    ViewMode& out_;
    State state_ = State::Key;
};

}  // namespace

// Reads a ViewMode from a bare name or from a one-key object, and writes only the bare name.
template <>
struct Codec<ViewMode> {
    static bool read(const Event& event, Reader& reader, ViewMode& out) {
        if (event.kind == Event::Kind::String) {
            if (auto mode = view_mode_named(event.text)) {
                out = *mode;
                return true;
            }
            return unknown_view_mode(reader, event.text);
        }
        if (event.kind == Event::Kind::BeginObject) {
            // The pushed frame handles the rest of the object, from its key to the closing brace,
            // and writes into out by reference. So out must stay alive until the frame finishes or
            // fails.
            reader.push(std::make_unique<ViewModeObjectFrame>(out));
            return true;
        }
        return reader.type_error(event, "a ViewMode");
    }
    static void write(TextWriter& writer, ViewMode mode) {
        const auto index = static_cast<std::size_t>(mode);
        // An out-of-range value such as static_cast<ViewMode>(7) gives index 7, which is not below
        // 3, so it is written as "Waveform".
        writer.string(index < std::size(kViewModeNames) ? kViewModeNames[index] : "Waveform");
    }
};

// Keys are written in table order, and a required key must be present when reading.
std::span<const FieldSpec<Rgb>> RecordTraits<Rgb>::fields() {
    static constexpr FieldSpec<Rgb> kFields[] = {
        required_field<&Rgb::r>("r"),
        required_field<&Rgb::g>("g"),
        required_field<&Rgb::b>("b"),
    };
    return kFields;
}

std::span<const FieldSpec<FrameRange>> RecordTraits<FrameRange>::fields() {
    static constexpr FieldSpec<FrameRange> kFields[] = {
        required_field<&FrameRange::start>("start"),
        required_field<&FrameRange::end>("end"),
    };
    return kFields;
}

std::span<const FieldSpec<AutomationPoint>> RecordTraits<AutomationPoint>::fields() {
    using T = AutomationPoint;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::frame>("frame"),
        required_field<&T::gain_db>("gain_db"),
    };
    return kFields;
}

std::span<const FieldSpec<Marker>> RecordTraits<Marker>::fields() {
    using T = Marker;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::id>("id"),
        required_field<&T::frame>("frame"),
        required_field<&T::name>("name"),
        required_field<&T::color_idx>("color_idx"),
    };
    return kFields;
}

std::span<const FieldSpec<SavedAssetMeta>> RecordTraits<SavedAssetMeta>::fields() {
    using T = SavedAssetMeta;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::id>("id"),
        required_field<&T::name>("name"),
        required_field<&T::sample_rate>("sample_rate"),
        required_field<&T::channels>("channels"),
        required_field<&T::total_frames>("total_frames"),
        required_field<&T::byte_len>("byte_len"),
    };
    return kFields;
}

std::span<const FieldSpec<SavedClip>> RecordTraits<SavedClip>::fields() {
    using T = SavedClip;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::id>("id"),
        required_field<&T::name>("name"),
        required_field<&T::asset_id>("asset_id"),
        required_field<&T::timeline_start>("timeline_start"),
        required_field<&T::source_offset>("source_offset"),
        required_field<&T::length>("length"),
        required_field<&T::gain_db>("gain_db"),
        required_field<&T::fade_in_frames>("fade_in_frames"),
        required_field<&T::fade_out_frames>("fade_out_frames"),
        required_field<&T::muted>("muted"),
    };
    return kFields;
}

// volume_automation and show_automation may be missing, in which case they keep their defaults: an
// empty list and false. view_mode goes through the ViewMode codec above.
std::span<const FieldSpec<SavedTrack>> RecordTraits<SavedTrack>::fields() {
    using T = SavedTrack;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::id>("id"),
        required_field<&T::name>("name"),
        required_field<&T::color>("color"),
        required_field<&T::gain_db>("gain_db"),
        required_field<&T::pan>("pan"),
        required_field<&T::muted>("muted"),
        required_field<&T::solo>("solo"),
        required_field<&T::armed>("armed"),
        required_field<&T::height>("height"),
        required_field<&T::view_mode>("view_mode"),
        required_field<&T::fx>("fx"),
        optional_field<&T::volume_automation>("volume_automation"),
        optional_field<&T::show_automation>("show_automation"),
        required_field<&T::clips>("clips"),
    };
    return kFields;
}

// Missing optional keys keep the struct's defaults. A manifest without "auto_crossfade" reads with
// it true, and one without "loop_range" reads with no range.
std::span<const FieldSpec<ProjectManifest>> RecordTraits<ProjectManifest>::fields() {
    using T = ProjectManifest;
    static constexpr FieldSpec<T> kFields[] = {
        required_field<&T::version>("version"),
        required_field<&T::name>("name"),
        required_field<&T::sample_rate>("sample_rate"),
        required_field<&T::master_gain_db>("master_gain_db"),
        optional_field<&T::master_fx>("master_fx"),
        optional_field<&T::loop_enabled>("loop_enabled"),
        optional_field<&T::loop_range>("loop_range"),
        optional_field<&T::auto_crossfade>("auto_crossfade"),
        optional_field<&T::snap_zero_crossing>("snap_zero_crossing"),
        optional_field<&T::noise_profile>("noise_profile"),
        optional_field<&T::markers>("markers"),
        required_field<&T::assets>("assets"),
        required_field<&T::tracks>("tracks"),
    };
    return kFields;
}

}  // namespace json

// Builds compact JSON in a TextWriter. When write_json reports failure, the writer's error text is
// returned instead of any JSON.
tl::expected<std::string, std::string> encode_project_manifest(const ProjectManifest& manifest) {
    json::TextWriter writer;
    if (!json::write_json(writer, manifest))
        return tl::unexpected(writer.error());
    return std::move(writer.text());
}

// Starts from a default-constructed manifest, so optional keys absent from bytes keep their
// defaults. read_json returns an error string on failure and nothing on success.
tl::expected<ProjectManifest, std::string> parse_project_manifest(std::string_view bytes) {
    ProjectManifest manifest;
    if (auto error = json::read_json(bytes, manifest))
        return tl::unexpected(std::move(*error));
    return manifest;
}

// Prefixes the reader's message with a fixed text and wraps it as a decode error.
CoreError project_metadata_error(const std::string& reader_error) {
    return CoreError::decode(fmt::format("Lỗi đọc metadata dự án: {}", reader_error));
}

}  // namespace quillet::core
