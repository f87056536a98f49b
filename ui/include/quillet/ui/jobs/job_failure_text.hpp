// How a core error reads on the status line: what went wrong, in the
// interface's language, with the detail the user needs (a file's name, an
// encoder, a rate). The core's own text (English or Vietnamese, with the
// library's details) goes to the log.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "quillet/core/core_error.hpp"
#include "quillet/ui/app/preferences.hpp"

namespace quillet::ui {

// The cause in `language`, or `core_text` for `CoreErrorCause::Unspecified`
// (a failure that is no core error, such as a job that ended by an exception).
std::string_view failure_reason(Language language, core::CoreErrorCause cause,
                                std::string_view core_text);
// What went wrong in `language`: the cause's words with its detail, or the
// words for the error's kind when no cause says more.
std::string core_error_text(Language language, const core::CoreError& error);
// "'Bad.quillet': not a Quillet project file"; the reason alone when the file
// is not known (an empty path). An error of a folder of its own (the
// temporary folder) names that folder, whole, instead of the file.
std::string file_failure_text(Language language, const std::filesystem::path& file,
                              const core::CoreError& error);
// The same for a failure known only by its text.
std::string file_failure_text(Language language, const std::filesystem::path& file,
                              std::string_view text);
// Writes the core's own text of a failure to the log.
void log_core_error(std::string_view what, const core::CoreError& error);

}  // namespace quillet::ui
