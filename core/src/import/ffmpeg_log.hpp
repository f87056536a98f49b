// FFmpeg's own messages (a damaged packet, a skipped frame) go to our logger
// under the target "quillet_core::ffmpeg" at debug level instead of stderr:
// what matters to the user comes back as a CoreError, the rest is for
// diagnosis (QUILLET_LOG=quillet_core::ffmpeg=debug).
#pragma once

namespace quillet::core {

// Installs the route once per process; later calls do nothing.
void route_ffmpeg_log();

}  // namespace quillet::core
