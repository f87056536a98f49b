// How a job's failure on one file reads on the status line: the file's name and
// what went wrong, in the interface's language. The core's own text (English or
// Vietnamese, with the library's details) goes to the log; it is shown only
// where no plainer word fits.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "quillet/core/core_error.hpp"
#include "quillet/ui/app/preferences.hpp"

namespace quillet::ui {

// The cause in `language`, or `core_text` for `CoreErrorCause::Unspecified`.
std::string_view failure_reason(Language language, core::CoreErrorCause cause,
                                std::string_view core_text);
// "'Bad.quillet': not a Quillet project file"; the reason alone when the file
// is not known (an empty path).
std::string file_failure_text(Language language, const std::filesystem::path& file,
                              core::CoreErrorCause cause, std::string_view core_text);

}  // namespace quillet::ui
