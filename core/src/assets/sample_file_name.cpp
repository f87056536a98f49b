/*
 * Builds and reads the names of sample files. take_file_suffix writes the take ending; split_name
 * cuts a name into its random part, owner stamp and optional take tag; parse_sample_file_name
 * checks the stamp with parse_owner and the tag with parse_take_tag. The two renaming functions
 * parse the name again and rebuild it around the same random part, so a name that fails to parse
 * gives no new name.
 */
#include "assets/sample_file_name.hpp"

#include <fmt/format.h>


namespace quillet::core {
namespace {

constexpr std::string_view kTakeTag = "take-";
constexpr std::uint64_t kLowestTakeRate = 1000;
constexpr std::uint64_t kHighestTakeRate = 10'000'000;
constexpr std::uint64_t kMostTakeChannels = 64;

// "take-<rate>-<channels>"
std::optional<TakeFormat> parse_take_tag(std::string_view tag) {
    if (!tag.starts_with(kTakeTag))
        return std::nullopt;
    tag.remove_prefix(kTakeTag.size());
    const std::size_t dash = tag.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const auto rate = parse_name_number(tag.substr(0, dash));
    // A second dash falls into the channel text, so "take-48000-2-x" fails to parse.
    const auto channels = parse_name_number(tag.substr(dash + 1));
    // For example, "take-48000-2" gives rate 48000 and 2 channels, while "take-500-2" is refused
    // as below 1000. The ranges are checked before the narrowing casts, so those casts never
    // truncate.
    if (!rate || !channels || *rate < kLowestTakeRate || *rate > kHighestTakeRate ||
        *channels < 1 || *channels > kMostTakeChannels) {
        return std::nullopt;
    }
    return TakeFormat{static_cast<std::uint32_t>(*rate), static_cast<std::uint16_t>(*channels)};
}

// The name split into its random part and what follows the stamp.
struct NameParts {
    std::string_view random;
    std::string_view stamp;
    std::string_view take_tag;  // empty for a file that is no take
};

std::optional<NameParts> split_name(std::string_view name) {
    // The prefix plus the random characters: 4 + 6 = 10 characters before the owner marker.
    constexpr std::size_t kHead = kSampleFilePrefix.size() + kSampleFileRandomChars;
    // The length check keeps the substr calls below in range.
    if (!name.starts_with(kSampleFilePrefix) || !name.ends_with(kSampleFileSuffix) ||
        name.size() < kHead + kSampleFileOwner.size() + kSampleFileSuffix.size() ||
        name.substr(kHead, kSampleFileOwner.size()) != kSampleFileOwner) {
        return std::nullopt;
    }
    NameParts parts;
    parts.random = name.substr(kSampleFilePrefix.size(), kSampleFileRandomChars);
    std::string_view middle = name.substr(kHead + kSampleFileOwner.size());
    middle.remove_suffix(kSampleFileSuffix.size());
    // The first dot after the owner marker ends the stamp; without one the name has no take tag. A
    // dot with nothing after it rejects the name.
    const std::size_t dot = middle.find('.');
    parts.stamp = middle.substr(0, dot);
    if (dot != std::string_view::npos) {
        parts.take_tag = middle.substr(dot + 1);
        if (parts.take_tag.empty())
            return std::nullopt;
    }
    return parts;
}

}  // namespace

std::string take_file_suffix(TakeFormat format) {
    return fmt::format(".{}{}-{}{}", kTakeTag, format.sample_rate, format.channels,
                       kSampleFileSuffix);
}

std::optional<SampleFileName> parse_sample_file_name(std::string_view name) {
    const auto parts = split_name(name);
    if (!parts)
        return std::nullopt;
    const auto owner = parse_owner(parts->stamp);
    if (!owner)
        return std::nullopt;
    SampleFileName parsed{*owner, std::nullopt};
    // A tag that is present but not a plausible format rejects the whole name rather than making
    // it a plain sample file.
    if (!parts->take_tag.empty()) {
        parsed.take = parse_take_tag(parts->take_tag);
        if (!parsed.take)
            return std::nullopt;
    }
    return parsed;
}

std::optional<std::string> sample_file_name_owned_by(std::string_view name,
                                                     const SampleFileOwner& owner) {
    const auto parsed = parse_sample_file_name(name);
    // Split again to get the random part that parse_sample_file_name does not return.
    const auto parts = split_name(name);
    if (!parsed || !parts)
        return std::nullopt;
    std::string renamed = fmt::format("{}{}{}{}", kSampleFilePrefix, parts->random,
                                      kSampleFileOwner, owner_text(owner));
    // A take keeps its format suffix, so it can still be recovered under the new owner.
    if (parsed->take)
        renamed += take_file_suffix(*parsed->take);
    else
        renamed += kSampleFileSuffix;
    return renamed;
}

std::optional<std::string> sample_file_name_without_take(std::string_view name) {
    const auto parsed = parse_sample_file_name(name);
    const auto parts = split_name(name);
    if (!parsed || !parsed->take || !parts)
        return std::nullopt;
    // Keeps the stamp and drops the tag, e.g. ".tmpXXXXXX.quillet-<stamp>.take-48000-2.sf32"
    // becomes ".tmpXXXXXX.quillet-<stamp>.sf32".
    return fmt::format("{}{}{}{}{}", kSampleFilePrefix, parts->random, kSampleFileOwner,
                       parts->stamp, kSampleFileSuffix);
}

}  // namespace quillet::core
