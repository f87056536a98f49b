#pragma once

#include <string_view>

namespace quillet::base {

// Names the calling thread. Linux keeps at most 15 characters of a thread name;
// longer names are cut there rather than refused ("quillet-recorder" becomes
// "quillet-recorde").
void set_current_thread_name(std::string_view name);

inline constexpr std::size_t kMaxThreadNameLength = 15;

}  // namespace quillet::base
