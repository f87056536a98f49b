// Constants of the ".quillet" layout shared by its reader and writer.
#pragma once

#include <cstdint>

namespace quillet::core {

inline constexpr char kProjectMagic[8] = {'Q', 'U', 'I', 'L', 'L', 'E', 'T', '1'};
// magic + manifest length
inline constexpr std::uint64_t kProjectHeaderBytes = 16;
// The highest sample rate a project file may name: beyond any real device, and
// low enough that every rate computation downstream stays far from overflow.
inline constexpr std::uint32_t kMaxProjectSampleRate = 768000;

}  // namespace quillet::core
