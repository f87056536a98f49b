// Creation failures are reported to the caller as text in a caller-owned buffer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet::native {

// The host's own failure texts. They name the plug-in format through
// kPluginFormatName.
std::string text_plugin_not_installed();
std::string text_instantiation_timed_out();
std::string text_instantiation_failed();
std::string text_scratch_allocation_failed();
std::string text_configuration_failed();
std::string text_unknown_error();

// Writes at most size - 1 bytes of `text` and a NUL into `buffer` (a multi-byte
// character may be cut). Nothing happens for a null buffer or size 0. A text
// that is not valid UTF-8 is replaced by the unknown-error text.
void write_error_text(char* buffer, std::size_t size, std::string_view text) noexcept;

}  // namespace quillet::native
