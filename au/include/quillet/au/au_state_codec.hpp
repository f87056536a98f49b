// The saved-state text of a plug-in slot: standard base64 (A-Z a-z 0-9 + /, "="
// padding, no line breaks) of the unit's state as a binary property list.
// Project files carry it unchanged, so decoding treats it as untrusted.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/native/au_host.hpp"

namespace quillet::au {

std::string encode_state_b64(std::span<const std::uint8_t> bytes);

// ASCII white space (space, tab, line feed, form feed, carriage return) is
// skipped wherever it stands; the empty text decodes to no bytes. The rest must
// be groups of four: two alphabet characters, then either two more, an alphabet
// character and "=", or "==" (a padded group may stand anywhere). Anything else,
// "AB=C" among them, or more than 16 MiB of bytes, gives nullopt.
std::optional<std::vector<std::uint8_t>> decode_state_b64(std::string_view text);

// The unit's state as text, or nullopt when it has none or it cannot be read.
std::optional<std::string> capture_state_b64(QuilletAuInstance* handle);

}  // namespace quillet::au
