// The manifest read through nlohmann's SAX interface, so that a repeated key
// is seen (a DOM keeps only one of them) and nothing but the listed keys is
// ever built.
#include "quillet/update/manifest.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>

namespace quillet::update {
namespace {

using json = nlohmann::json;

// The order of these eleven values indexes both seen arrays, which hold exactly 11 flags.
enum class Field : std::uint8_t {
    App,
    Version,
    MinSupportedVersion,
    PublishedAt,
    NotesEn,
    NotesVi,
    Platforms,
    Url,
    Sha256,
    SizeBytes,
    Signature,
};

struct FieldName {
    Field field;
    std::string_view name;
};
// Top-level keys. Only "version" is required, checked when the top object ends.
constexpr std::array kManifestFields{
    FieldName{Field::App, "app"},
    FieldName{Field::Version, "version"},
    FieldName{Field::MinSupportedVersion, "min_supported_version"},
    FieldName{Field::PublishedAt, "published_at"},
    FieldName{Field::NotesEn, "notes_en"},
    FieldName{Field::NotesVi, "notes_vi"},
    FieldName{Field::Platforms, "platforms"},
};
// Keys inside one platform entry. "url" and "sha256" are required; size_bytes stays 0 and
// signature stays empty when absent.
constexpr std::array kAssetFields{
    FieldName{Field::Url, "url"},
    FieldName{Field::Sha256, "sha256"},
    FieldName{Field::SizeBytes, "size_bytes"},
    FieldName{Field::Signature, "signature"},
};

// Linear search by exact, case-sensitive name; an unknown key gives none.
template <std::size_t N>
std::optional<Field> find_field(const std::array<FieldName, N>& fields, std::string_view key) {
    const auto it = std::find_if(fields.begin(), fields.end(),
                                 [&](const FieldName& f) { return f.name == key; });
    if (it == fields.end())
        return std::nullopt;
    return it->field;
}

// Where the reader is: which object it is in, and what the next value is for.
enum class Level : std::uint8_t { Start, Manifest, Platforms, Asset, Done };

// A SAX handler that builds the manifest as events arrive, tracking its level, the field the next
// value belongs to, and the depth of any ignored value. Every callback returns false to stop the
// parse once it has stored an error.
class ManifestReader final : public nlohmann::json_sax<json> {
  public:
    explicit ManifestReader(std::string_view text) : text_(text) {}

    // An error stored by a callback wins. Otherwise the parse must have succeeded and the
    // top-level object must have closed.
    tl::expected<AppUpdateManifest, std::string> finish(bool parsed) {
        if (!error_.empty())
            return tl::unexpected(error_);
        if (!parsed || level_ != Level::Done)
            return tl::unexpected(std::string("unexpected end of input"));
        return std::move(manifest_);
    }

    bool null() override { return scalar("null"); }
    bool boolean(bool) override { return scalar("a boolean"); }
    // nlohmann reports non-negative integers through number_unsigned, so only negative integers
    // arrive here.
    bool number_integer(number_integer_t) override { return scalar("a negative number"); }
    // Only size_bytes takes an integer; "size_bytes": 1024 stores 1024. Any other listed key
    // holding a number fails with a type error. A value too large for 64 bits comes as a float and
    // fails as well.
    bool number_unsigned(number_unsigned_t value) override {
        if (skip_value())
            return true;
        if (pending_ == Field::SizeBytes) {
            asset_.size_bytes = value;
            pending_.reset();
            return true;
        }
        return scalar("a number");
    }
    bool number_float(number_float_t, const string_t&) override { return scalar("a number"); }
    bool binary(binary_t&) override { return scalar("binary data"); }

    // A string goes to the member the pending field names. A string standing as a platform entry,
    // as in "platforms": {"x": "y"}, has no target and fails with "platform 'x' must be an object,
    // not a string".
    bool string(string_t& value) override {
        if (skip_value())
            return true;
        std::string* target = text_target();
        if (target == nullptr)
            return scalar("a string");
        *target = std::move(value);
        pending_.reset();
        return true;
    }

    bool start_object(std::size_t) override {
        // An ignored key's object, or one nested inside an ignored value, only deepens the skip.
        if (skipping_ > 0 || skip_next_) {
            skip_next_ = false;
            ++skipping_;
            return true;
        }
        switch (level_) {
            case Level::Start:
                level_ = Level::Manifest;
                return true;
            // At the top level only the platforms value may be an object. "app": {} fails with
            // "invalid type for 'app': an object, expected a string".
            case Level::Manifest:
                if (pending_ != Field::Platforms)
                    return scalar("an object");
                pending_.reset();
                level_ = Level::Platforms;
                return true;
            case Level::Platforms:
                // Each platform entry starts empty, so duplicate keys are judged per entry.
                asset_ = {};
                asset_seen_ = {};
                level_ = Level::Asset;
                return true;
            default:
                return scalar("an object");
        }
    }

    bool start_array(std::size_t) override {
        if (skipping_ > 0 || skip_next_) {
            skip_next_ = false;
            ++skipping_;
            return true;
        }
        // Arrays are accepted only as ignored values. At the top, "[1]" ends with "the manifest is
        // not a JSON object".
        return scalar("an array");
    }

    // Reached only for a skipped array, since any other array has already stopped the parse.
    bool end_array() override {
        --skipping_;
        return true;
    }

    bool key(string_t& key) override {
        if (skipping_ > 0)
            return true;
        switch (level_) {
            case Level::Manifest:
                return listed_key(kManifestFields, key, manifest_seen_, "");
            // Any text is taken as a platform name; the value that follows must be an object.
            case Level::Platforms:
                platform_ = std::move(key);
                return true;
            case Level::Asset:
                return listed_key(kAssetFields, key, asset_seen_, platform_);
            default:
                return true;
        }
    }

    bool end_object() override {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        switch (level_) {
            case Level::Asset:
                // A missing key fails with, for example, "missing key 'url' in platform
                // 'linux_x86_64'".
                for (Field f : {Field::Url, Field::Sha256}) {
                    if (!asset_seen_[static_cast<std::size_t>(f)])
                        return fail(fmt::format("missing key '{}' in platform '{}'", name_of(f),
                                                platform_));
                }
                // A platform key given again replaces the entry before it.
                manifest_.platforms.insert_or_assign(platform_, std::move(asset_));
                level_ = Level::Platforms;
                return true;
            case Level::Platforms:
                level_ = Level::Manifest;
                return true;
            case Level::Manifest:
                // A manifest without a platforms object still parses, with an empty map.
                if (!manifest_seen_[static_cast<std::size_t>(Field::Version)])
                    return fail("missing key 'version'");
                level_ = Level::Done;
                return true;
            default:
                return true;
        }
    }

    bool parse_error(std::size_t position, const std::string& last_token,
                     const nlohmann::detail::exception& ex) override {
        if (!error_.empty())
            return false;
        // nlohmann gives the bytes read up to the fault, white space after the
        // faulty token included; the text names the line and column where the
        // token ends.
        std::string_view before = text_.substr(0, std::min(position, text_.size()));
        while (!before.empty() && std::strchr(" \t\r\n", before.back()) != nullptr)
            before.remove_suffix(1);
        const std::size_t line =
            1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        const std::size_t line_start = before.rfind('\n');
        const std::size_t on_line =
            line_start == std::string_view::npos ? before.size() : before.size() - line_start - 1;
        const std::size_t column = std::max<std::size_t>(on_line, 1);
        // The reader's own words, without its prefix and without the bytes it
        // read last, which are the server's and may not even be text.
        std::string detail = ex.what();
        // Drops everything up to the first " - ", which removes nlohmann's own exception id and
        // its position.
        if (const auto dash = detail.find(" - "); dash != std::string::npos)
            detail.erase(0, dash + 3);
        const std::string echoed = "; last read: '" + last_token + "'";
        if (const auto at = detail.find(echoed); at != std::string::npos)
            detail.erase(at, echoed.size());
        return fail(fmt::format("syntax error at line {}, column {}: {}", line, column, detail));
    }

  private:
    static std::string_view name_of(Field f) {
        for (const auto& fields : {std::span<const FieldName>(kManifestFields),
                                   std::span<const FieldName>(kAssetFields)}) {
            for (const FieldName& n : fields) {
                if (n.field == f)
                    return n.name;
            }
        }
        return "?";
    }

    // Stores only the first text, and returns false so the caller stops the parse.
    bool fail(std::string text) {
        if (error_.empty())
            error_ = std::move(text);
        return false;
    }

    // An unknown key sets skip_next_, so its value, of any kind, is ignored, and a repeat of it is
    // never noticed. A second listed key fails, for example with "duplicate key 'version'". The
    // platform name chooses which message is used.
    template <std::size_t N>
    bool listed_key(const std::array<FieldName, N>& fields, std::string_view key,
                    std::array<bool, 11>& seen, std::string_view platform) {
        const auto field = find_field(fields, key);
        if (!field) {
            // Keys the manifest does not list are ignored, whatever they hold.
            skip_next_ = true;
            return true;
        }
        // Indexed by the Field value, which is why both seen arrays are sized to the whole enum.
        bool& was_seen = seen[static_cast<std::size_t>(*field)];
        if (was_seen) {
            return fail(platform.empty()
                            ? fmt::format("duplicate key '{}'", key)
                            : fmt::format("duplicate key '{}' in platform '{}'", key, platform));
        }
        was_seen = true;
        pending_ = field;
        return true;
    }

    // True when the value is one of an ignored key (or inside one).
    bool skip_value() {
        if (skipping_ > 0)
            return true;
        if (skip_next_) {
            skip_next_ = false;
            return true;
        }
        return false;
    }

    // Platforms and SizeBytes have no text member, so a string there fails as the wrong type.
    std::string* text_target() {
        if (!pending_)
            return nullptr;
        switch (*pending_) {
            case Field::App:
                return &manifest_.app;
            case Field::Version:
                return &manifest_.version;
            case Field::MinSupportedVersion:
                return &manifest_.min_supported_version;
            case Field::PublishedAt:
                return &manifest_.published_at;
            case Field::NotesEn:
                return &manifest_.notes_en;
            case Field::NotesVi:
                return &manifest_.notes_vi;
            case Field::Url:
                return &asset_.url;
            case Field::Sha256:
                return &asset_.sha256;
            case Field::Signature:
                return &asset_.signature;
            default:
                return nullptr;
        }
    }

    // A value of the wrong kind for where it stands.
    bool scalar(std::string_view what) {
        if (skip_value())
            return true;
        if (level_ == Level::Start)
            return fail("the manifest is not a JSON object");
        if (level_ == Level::Platforms)
            return fail(fmt::format("platform '{}' must be an object, not {}", platform_, what));
        if (!pending_)
            return fail(fmt::format("unexpected {}", what));
        const Field f = *pending_;
        const std::string_view expected = f == Field::Platforms   ? "an object"
                                          : f == Field::SizeBytes ? "an unsigned 64-bit integer"
                                                                  : "a string";
        return fail(
            fmt::format("invalid type for '{}': {}, expected {}", name_of(f), what, expected));
    }

    // A view of the caller's text, read only by parse_error to place the fault; the text must
    // outlive the reader.
    std::string_view text_;
    AppUpdateManifest manifest_;
    UpdatePlatformAsset asset_;
    std::string platform_;
    std::array<bool, 11> manifest_seen_{};
    std::array<bool, 11> asset_seen_{};
    // Set by listed_key for the value to come, and cleared once that value is stored.
    std::optional<Field> pending_;
    Level level_ = Level::Start;
    // Depth inside an ignored value, and an ignored key's value to come.
    int skipping_ = 0;
    bool skip_next_ = false;
    std::string error_;
};

}  // namespace

// Any stored error ends the parse at once, so the result reports the first fault found.
tl::expected<AppUpdateManifest, std::string> parse_manifest(std::string_view text) {
    ManifestReader reader(text);
    bool parsed = false;
    try {
        // Strict: only white space may follow the object.
        parsed = json::sax_parse(text, &reader, json::input_format_t::json, true);
    } catch (const std::exception& e) {
        // The SAX reader reports through parse_error; this is a safety net.
        return tl::unexpected(std::string(e.what()));
    }
    return reader.finish(parsed);
}

}  // namespace quillet::update
