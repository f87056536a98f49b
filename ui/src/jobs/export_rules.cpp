// Rules of the files the jobs write: export file names made from track and
// marker names, file names of paths in valid UTF-8, and the longest export.
#include <fmt/format.h>
#include <utf8proc.h>

#include <algorithm>

#include "quillet/base/utf8.hpp"
#include "quillet/ui/jobs/background_jobs.hpp"
#include "quillet/ui/jobs/job_texts.hpp"

namespace quillet::ui {
namespace {

bool kept_in_file_name(utf8proc_int32_t cp) {
    if (cp == ' ' || cp == '-' || cp == '_')
        return true;
    switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
        // Marks belong to the letter before them (decomposed accents, vowel
        // signs); replacing them would tear the letter apart.
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_MC:
        case UTF8PROC_CATEGORY_ME:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string clean_export_name(std::string_view name, std::string_view fallback) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const base::Utf8Char c = base::decode_utf8(name, i);
        if (c.length == 0) {
            // A broken byte is one character that cannot stay.
            out.push_back('_');
            ++i;
            continue;
        }
        if (kept_in_file_name(static_cast<utf8proc_int32_t>(c.code_point))) {
            out.append(name.substr(i, c.length));
        } else {
            out.push_back('_');
        }
        i += c.length;
    }
    // Only the plain space survives the replacement, so it is the only white
    // space left to trim.
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string(fallback);
    const std::size_t last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

std::string numbered_export_file_name(std::size_t number, std::string_view name,
                                      std::string_view fallback, std::string_view extension) {
    return fmt::format("{:02}_{}.{}", number, clean_export_name(name, fallback), extension);
}

std::optional<std::string> utf8_file_name(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == ".." || !base::is_valid_utf8(name))
        return std::nullopt;
    return name;
}

std::string saved_display_name(const std::filesystem::path& path, std::string_view fallback) {
    if (!utf8_file_name(path))
        return std::string(fallback);
    // The stem of ".quillet" is ".quillet" itself: a leading dot starts no
    // extension.
    const std::string stem = path.filename().stem().string();
    if (stem.empty())
        return std::string(fallback);
    return stem;
}

std::optional<std::string> export_length_refusal(std::uint64_t start, std::uint64_t end,
                                                 std::uint32_t sample_rate, Language language) {
    const std::uint64_t rate = std::max<std::uint32_t>(sample_rate, 1);
    const std::uint64_t frames = end > start ? end - start : 0;
    if (frames <= kMaxExportSeconds * rate)
        return std::nullopt;
    const double hours = static_cast<double>(frames) / static_cast<double>(rate) / 3600.0;
    return texts::kExportTooLong.format(language, hours);
}

}  // namespace quillet::ui
