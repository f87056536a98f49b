/*
 * Turns core errors into the words a failure message shows. It uses a fixed text for each cause
 * that has one, a formatted text for the causes that carry a detail, and otherwise a text for the
 * error's kind. `core_error_text` tries the detailed causes first, then hands the rest to
 * `failure_reason` with the kind's text as the fallback. `file_failure_text` then puts the file's
 * name, or the error's own folder, in front of that reason, and `log_core_error` writes the
 * error's display form to the log as a warning.
 */
#include "quillet/ui/jobs/job_failure_text.hpp"

#include "quillet/base/log.hpp"
#include "quillet/base/utf8.hpp"
#include "quillet/native/au_host.hpp"
#include "quillet/ui/dialogs/dialog_texts.hpp"
#include "quillet/ui/jobs/job_texts.hpp"

namespace quillet::ui {

namespace {

// Maps an error kind to its general reason, used only as the fallback when the cause has no fixed
// text of its own. A NoFrames kind reads the same as the no-audio cause.
std::string_view kind_reason(Language l, core::CoreErrorKind kind) {
    using core::CoreErrorKind;
    switch (kind) {
        case CoreErrorKind::Io:
            return texts::kKindIo(l);
        case CoreErrorKind::Decode:
            return texts::kKindDecode(l);
        case CoreErrorKind::Encode:
            return texts::kKindEncode(l);
        case CoreErrorKind::NoFrames:
            return texts::kCauseNoAudio(l);
        case CoreErrorKind::InvalidEdit:
            return texts::kKindInvalidEdit(l);
        case CoreErrorKind::Serialization:
            return texts::kKindSerialization(l);
    }
    // Reached only for a kind value outside the listed ones, which then reads as an I/O failure.
    return texts::kKindIo(l);
}

// Puts only the file's last path component in front of `reason`, not its folders. With an empty
// path the reason stands alone, unformatted.
std::string named_file(Language l, const std::filesystem::path& file, std::string_view reason) {
    if (file.empty())
        return std::string(reason);
    // A name that is no valid UTF-8 still names the file, as near as UTF-8 can.
    return texts::kFileFailure.format(l, base::replace_invalid_utf8(file.filename().string()),
                                      reason);
}

}  // namespace

// Returns the fixed text for a cause, or `core_text` for the causes that need a detail and for
// Unspecified. The returned view points either into the text tables or at the caller's
// `core_text`, so it must not outlive that string.
std::string_view failure_reason(Language l, core::CoreErrorCause cause,
                                std::string_view core_text) {
    using core::CoreErrorCause;
    switch (cause) {
        case CoreErrorCause::NotProjectFile:
            return texts::kCauseNotProjectFile(l);
        case CoreErrorCause::Damaged:
            return texts::kCauseDamaged(l);
        case CoreErrorCause::NewerVersion:
            return texts::kCauseNewerVersion(l);
        case CoreErrorCause::NotAudio:
            return texts::kCauseNotAudio(l);
        case CoreErrorCause::NoAudio:
            return texts::kCauseNoAudio(l);
        case CoreErrorCause::UnsupportedFormat:
            return texts::kCauseUnsupportedFormat(l);
        case CoreErrorCause::Unreadable:
            return texts::kCauseUnreadable(l);
        case CoreErrorCause::DiskFull:
            return texts::kCauseDiskFull(l);
        case CoreErrorCause::Permission:
            return texts::kCausePermission(l);
        case CoreErrorCause::OutOfMemory:
            return texts::kCauseOutOfMemory(l);
        case CoreErrorCause::NoAudioInRange:
            return texts::kCauseNoAudioInRange(l);
        case CoreErrorCause::NoNoiseSelection:
            return texts::kCauseNoNoiseSelection(l);
        case CoreErrorCause::SelectionTooShort:
            return texts::kCauseSelectionTooShort(l);
        case CoreErrorCause::TrackNotFound:
            return texts::kCauseTrackNotFound(l);
        case CoreErrorCause::NoiseProfileMismatch:
            return texts::kNoiseProfileDoesNotFit(l);
        case CoreErrorCause::Unsavable:
            return texts::kCauseUnsavable(l);
        case CoreErrorCause::Unwritable:
            return texts::kCauseUnwritable(l);
        case CoreErrorCause::WavTooLarge:
            return texts::kCauseWavTooLarge(l);
        // The causes with a detail are worded by `core_error_text`.
        case CoreErrorCause::NoPluginToRender:
        case CoreErrorCause::EncoderMissing:
        case CoreErrorCause::EncoderFailed:
        case CoreErrorCause::AacRateTooHigh:
        case CoreErrorCause::Unspecified:
            break;
    }
    // Also the result for a cause value outside the listed ones.
    return core_text;
}

// Example: an EncoderMissing error formats its detail into the encoder-missing text. A Damaged
// error passes the first switch and gets the damaged text from `failure_reason`. An Unspecified
// Decode error ends with the decode kind's text.
std::string core_error_text(Language l, const core::CoreError& error) {
    using core::CoreErrorCause;
    switch (error.cause()) {
        case CoreErrorCause::NoPluginToRender:
            // This cause is worded with the plugin format's name, not with the error's detail.
            return texts::kCauseNoPluginToRender.format(l, native::kPluginFormatName);
        case CoreErrorCause::EncoderMissing:
            return texts::kCauseEncoderMissing.format(l, error.detail());
        case CoreErrorCause::EncoderFailed:
            return texts::kCauseEncoderFailed.format(l, error.detail());
        case CoreErrorCause::AacRateTooHigh:
            return texts::kCauseAacRateTooHigh.format(l, error.detail());
        default:
            break;
    }
    // No cause that says more: the words for the error's kind.
    return std::string(failure_reason(l, error.cause(), kind_reason(l, error.kind())));
}

// When the error carries a folder, that folder's full path takes the file name's place in the
// message. Otherwise only the file's name is shown.
std::string file_failure_text(Language l, const std::filesystem::path& file,
                              const core::CoreError& error) {
    // An error of a folder of its own (the temporary folder) is no fault of
    // the file: it names that folder, whole.
    if (!error.folder().empty()) {
        return texts::kFileFailure.format(l, base::replace_invalid_utf8(error.folder().string()),
                                          core_error_text(l, error));
    }
    return named_file(l, file, core_error_text(l, error));
}

std::string file_failure_text(Language l, const std::filesystem::path& file,
                              std::string_view text) {
    return named_file(l, file, text);
}

// `what` names the failed action, so the warning reads as "<what> failed: <display>".
void log_core_error(std::string_view what, const core::CoreError& error) {
    base::log_warn("quillet_ui::errors", "{} failed: {}", what, error.display());
}

}  // namespace quillet::ui
