// The manifest of a project file on its own: the JSON part, read with the
// project file reader's strict rules, for tools that look at manifests apart
// from a file (the project-file fuzz target).
#pragma once

#include <tl/expected.hpp>

#include <string>
#include <string_view>

namespace quillet::core {

// Nothing when `bytes` is a manifest the reader would accept; its refusal's
// text otherwise.
tl::expected<void, std::string> check_project_manifest(std::string_view bytes);

}  // namespace quillet::core
