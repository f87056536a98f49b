// The folder sample files are made in: TMPDIR when set, else /tmp. A TMPDIR
// that names a missing folder (one under /run/user after a reboot, a scratch
// folder cleaned away) is made, 0700 as a private temporary folder should be;
// where it cannot be made, /tmp is used instead and the log says so (once per
// folder), so that no open or import fails for a folder the user never named.
#pragma once

#include <filesystem>

namespace quillet::core {

std::filesystem::path usable_temporary_folder();

}  // namespace quillet::core
