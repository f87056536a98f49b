#pragma once

#include <cstdint>
#include <string>

namespace quillet::core {

// One file of an export by markers: a named stretch [start, end) with start < end.
struct ExportSegment {
    std::string name;
    std::uint64_t start = 0;
    std::uint64_t end = 0;

    bool operator==(const ExportSegment&) const = default;
};

}  // namespace quillet::core
