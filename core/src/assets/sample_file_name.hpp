// The names of the ".sf32" sample files in the temporary folder:
//   ".tmp" + six random characters + ".quillet-<owner>" + [take] + ".sf32"
// where <owner> names the run that made the file (sample_file_owner.hpp) and [take],
// present only on a recording's file, is ".take-<rate>-<channels>". The raw
// samples carry no header, so the take's name is what lets a later run turn a
// take left by a run that died into audio again (take_recovery.hpp); every
// other sample file can be made again from what it came from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/sample_file_owner.hpp"

namespace quillet::core {

inline constexpr std::string_view kSampleFilePrefix = ".tmp";
inline constexpr std::size_t kSampleFileRandomChars = 6;
inline constexpr std::string_view kSampleFileOwner = ".quillet-";
inline constexpr std::string_view kSampleFileSuffix = ".sf32";

// The format of a take's raw samples.
struct TakeFormat {
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 0;
    bool operator==(const TakeFormat&) const = default;
};

// ".take-<rate>-<channels>.sf32", the suffix of a recording's sample file.
std::string take_file_suffix(TakeFormat format);

struct SampleFileName {
    SampleFileOwner owner;
    // Present on a take: the format it was recorded in.
    std::optional<TakeFormat> take;
};

// What the name of a sample file tells; none for any other name (a take whose
// format is not a plausible one, rate 1000..10 000 000 and 1..64 channels,
// included: it is nobody's take and nobody's sample file).
std::optional<SampleFileName> parse_sample_file_name(std::string_view name);

// The same name with another owner (the random part, the take's format and
// the suffix kept); none when `name` is no sample file's name.
std::optional<std::string> sample_file_name_owned_by(std::string_view name,
                                                     const SampleFileOwner& owner);

// The same name without its take's format: the name of a plain sample file of
// the same owner. None when `name` is no take's name.
std::optional<std::string> sample_file_name_without_take(std::string_view name);

}  // namespace quillet::core
