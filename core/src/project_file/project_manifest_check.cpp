/*
 * Checks that bytes parse as a project manifest, keeping only the reader's error and discarding
 * the parsed manifest.
 */
#include "quillet/core/project_manifest_check.hpp"

#include "project_file/project_manifest.hpp"

namespace quillet::core {

tl::expected<void, std::string> check_project_manifest(std::string_view bytes) {
    auto manifest = parse_project_manifest(bytes);
    if (!manifest)
        return tl::unexpected(std::move(manifest.error()));
    return {};
}

}  // namespace quillet::core
