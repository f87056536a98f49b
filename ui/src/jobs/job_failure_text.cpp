#include "quillet/ui/jobs/job_failure_text.hpp"

#include "quillet/base/utf8.hpp"
#include "quillet/ui/jobs/job_texts.hpp"

namespace quillet::ui {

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
        case CoreErrorCause::Unspecified:
            break;
    }
    return core_text;
}

std::string file_failure_text(Language l, const std::filesystem::path& file,
                              core::CoreErrorCause cause, std::string_view core_text) {
    const std::string_view reason = failure_reason(l, cause, core_text);
    if (file.empty())
        return std::string(reason);
    // A name that is no valid UTF-8 still names the file, as near as UTF-8 can.
    return texts::kFileFailure.format(l, base::replace_invalid_utf8(file.filename().string()),
                                      reason);
}

}  // namespace quillet::ui
