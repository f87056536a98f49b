/*
 * Sends libavutil's log messages to the program's logger at debug level, in place of libavutil's
 * default output. `route_ffmpeg_log` installs `forward` as the process-wide callback. Each message
 * must pass libavutil's own level and the logger's debug filter for its target before it is
 * formatted.
 */
#include "import/ffmpeg_log.hpp"

#include <cstdarg>
#include <mutex>
#include <string_view>

#include "quillet/base/log.hpp"

extern "C" {
#include <libavutil/log.h>
}

namespace quillet::core {

namespace {

constexpr std::string_view kTarget = "quillet_core::ffmpeg";

void forward(void* avcl, int level, const char* format, va_list args) {
    // Messages above libavutil's current threshold are dropped first, as its default logger would
    // drop them.
    if (level > av_log_get_level())
        return;
    // Formatting is skipped entirely unless debug output is enabled for this target.
    if (!base::log_enabled(base::LogLevel::Debug, kTarget))
        return;
    // FFmpeg builds one line from several calls; the prefix goes on the first.
    thread_local int print_prefix = 1;
    char line[1024];
    // The line is cut to fit the 1024-byte buffer. `print_prefix` carries across calls on the same
    // thread, so a continued line gets no second prefix.
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &print_prefix);
    std::string_view text(line);
    // Trailing line endings are stripped; a message that was only a line ending is not written.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty())
        base::log_write(base::LogLevel::Debug, kTarget, text);
}

}  // namespace

void route_ffmpeg_log() {
    static std::once_flag once;
    // `call_once` makes concurrent first calls safe and keeps the callback from being set twice.
    std::call_once(once, [] { av_log_set_callback(&forward); });
}

}  // namespace quillet::core
