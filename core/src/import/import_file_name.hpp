// What an import takes from the file's name: the extension given to the
// container probe as a hint, and the asset's name.
#pragma once

#include <filesystem>
#include <string>

namespace quillet::core {

// The text after the last dot of the last path component, when that component
// is a normal name other than "..", the dot is not its first character and the
// text is valid UTF-8; otherwise empty. Case is kept.
std::string import_probe_hint(const std::filesystem::path& path);

// The file's stem ("take" for "take.wav", ".wav" for ".wav"), or "Audio" when
// the path has no stem or it is not valid UTF-8.
std::string import_asset_name(const std::filesystem::path& path);

}  // namespace quillet::core
