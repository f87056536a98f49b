// The one error type of the core: asset files, import, export, project files and
// selection processing return it. Its display text is what the status line shows.
#pragma once

#include <tl/expected.hpp>

#include <filesystem>
#include <string>
#include <system_error>

namespace quillet::core {

enum class CoreErrorKind { Io, Decode, Encode, NoFrames, InvalidEdit, Serialization };

// What went wrong, as a user would be told it, whatever the kind: the
// interface words it in its own language (the display text is the core's own
// and stays in the log). `Unspecified` where no plainer word fits.
enum class CoreErrorCause {
    Unspecified,
    NotProjectFile,
    Damaged,
    NewerVersion,
    NotAudio,
    NoAudio,
    UnsupportedFormat,
    Unreadable,
    DiskFull,
    Permission,
    OutOfMemory,
    // An operation found no audio in the range it works on.
    NoAudioInRange,
    // Noise-profile capture without a selection, or with one too short.
    NoNoiseSelection,
    SelectionTooShort,
    // A plug-in render of a track that is not there, or that has no enabled
    // plug-in that could be made.
    TrackNotFound,
    NoPluginToRender,
    // The noise profile was learned at another rate or transform size.
    NoiseProfileMismatch,
    // The project holds what a project file cannot store (a value the JSON
    // writer refuses, a manifest too large).
    Unsavable,
    // A file could not be created or written, for no reason plainer than the
    // system's message.
    Unwritable,
    // A WAV file cannot hold the export (more than 4 GiB).
    WavTooLarge,
    // The encoder could not be started, or failed while encoding; the detail
    // names the encoder.
    EncoderMissing,
    EncoderFailed,
    // The project's rate is above what the format takes; the detail is the
    // rate in Hz.
    AacRateTooHigh,
};

class CoreError {
  public:
    // An operating-system error; displays as its message.
    static CoreError io(std::error_code code);
    static CoreError io_errno(int err);
    // An I/O failure that has only a text (for example from a library).
    static CoreError io_text(std::string message);
    static CoreError decode(std::string text);
    static CoreError encode(std::string text);
    static CoreError no_frames();
    static CoreError invalid_edit(std::string text);
    // The JSON reader's or writer's message, with its position when it has one.
    static CoreError serialization(std::string message);

    // The same error with a cause that says more than its kind does (a disk
    // full or a permission refused are found from the system's error alone),
    // and the detail the user needs to act on it (a name, a number), which
    // the interface puts in its own words.
    CoreError with_cause(CoreErrorCause cause, std::string detail = {}) const&;
    CoreError&& with_cause(CoreErrorCause cause, std::string detail = {}) &&;
    // The same error with `cause` when it has no cause that says more.
    CoreError with_cause_if_unspecified(CoreErrorCause cause) const;
    // The same error, of `folder` rather than of the file the operation was
    // asked to work on (the temporary folder the work goes through): the
    // display text and the interface name that folder.
    CoreError&& of_folder(std::filesystem::path folder) &&;
    // Empty unless the error is of a folder of its own.
    const std::filesystem::path& folder() const { return folder_; }

    CoreErrorKind kind() const { return kind_; }
    CoreErrorCause cause() const { return cause_; }
    const std::string& detail() const { return detail_; }
    // The payload's own text: the OS message, the decode text, ...
    const std::string& payload() const { return payload_; }
    // "I/O error: ...", "Audio decode error: ...", ...
    std::string display() const;

    bool operator==(const CoreError&) const = default;

  private:
    CoreError(CoreErrorKind kind, std::string payload,
              CoreErrorCause cause = CoreErrorCause::Unspecified)
        : kind_(kind), payload_(std::move(payload)), cause_(cause) {}
    CoreErrorKind kind_;
    std::string payload_;
    CoreErrorCause cause_;
    std::string detail_;
    std::filesystem::path folder_;
};

template <class T>
using CoreResult = tl::expected<T, CoreError>;

}  // namespace quillet::core
