/*
 * Implements the non-template half of the strict JSON reader. nlohmann's sax_parse walks the text
 * through TrackingIterator, SaxAdapter turns each callback into an Event, and Reader::dispatch
 * hands the first event to the root codec and every later one to the frame on top of the stack. A
 * frame answers Continue, Finished (it is popped) or Failed (the parse stops), and SkipFrame
 * consumes a skipped compound value. The first error is kept with a line and column taken from the
 * last character the parser dereferenced, and run bounds and repairs the final text with
 * quotable_text. The leaf codecs for unsigned integers, float, bool and string live here too.
 */
#include "project_file/json_record.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "quillet/base/utf8.hpp"

namespace quillet::core::json {
namespace {

// Error texts reach the status line and the log; the file's bytes they quote
// are repaired to valid UTF-8 and bounded, so a damaged file cannot fill either.
constexpr std::size_t kMaxQuotedBytes = 64;
// The whole error is cut to kMaxErrorBytes in Reader::run; only the parser's excerpt of raw file
// bytes gets the tighter kMaxQuotedBytes.
constexpr std::size_t kMaxErrorBytes = 512;

// Walks the text for the parser and remembers the last character it read, so
// that errors found by our own rules can name a line and column too.
class TrackingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // Every copy shares last, a pointer owned by Reader::run.
    TrackingIterator(const char* p, const char** last) : p_(p), last_(last) {}
    // Only dereferencing records the position, so it marks the last character the parser actually
    // examined, not one it merely stepped past.
    reference operator*() const {
        *last_ = p_;
        return *p_;
    }
    TrackingIterator& operator++() {
        ++p_;
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator old = *this;
        ++p_;
        return old;
    }
    bool operator==(const TrackingIterator& other) const { return p_ == other.p_; }
    bool operator!=(const TrackingIterator& other) const { return p_ != other.p_; }

  private:
    const char* p_;
    const char** last_;
};

// Turns each nlohmann SAX callback into an Event; every callback returns the reader's verdict, and
// false stops sax_parse at once.
class SaxAdapter {
  public:
    using json = nlohmann::json;
    explicit SaxAdapter(Reader& reader) : reader_(reader) {}

    bool null() { return emit(Event::Kind::Null); }
    bool boolean(bool v) {
        Event e;
        e.kind = Event::Kind::Boolean;
        e.boolean = v;
        return emit(e);
    }
    bool number_integer(json::number_integer_t v) {
        Event e;
        e.kind = Event::Kind::Integer;
        e.integer_value = v;
        return emit(e);
    }
    bool number_unsigned(json::number_unsigned_t v) {
        Event e;
        e.kind = Event::Kind::Unsigned;
        e.unsigned_value = v;
        return emit(e);
    }
    // The written digits are kept so that Codec<float> can round them itself.
    bool number_float(json::number_float_t v, const json::string_t& text) {
        Event e;
        e.kind = Event::Kind::Float;
        e.float_value = v;
        e.text = text;
        return emit(e);
    }
    // The event's text only views the parser's string for the length of this call, so readers copy
    // whatever they keep.
    bool string(json::string_t& v) {
        Event e;
        e.kind = Event::Kind::String;
        e.text = v;
        return emit(e);
    }
    bool binary(json::binary_t&) { return reader_.fail("unexpected binary value"); }
    bool start_object(std::size_t) { return emit(Event::Kind::BeginObject); }
    bool key(json::string_t& v) {
        Event e;
        e.kind = Event::Kind::Key;
        e.text = v;
        return emit(e);
    }
    bool end_object() { return emit(Event::Kind::EndObject); }
    bool start_array(std::size_t) { return emit(Event::Kind::BeginArray); }
    bool end_array() { return emit(Event::Kind::EndArray); }
    // Hands the exception text to Reader::parse_error and returns false to stop the parse.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        reader_.parse_error(ex.what());
        return false;
    }

  private:
    bool emit(const Event& e) { return reader_.dispatch(e); }
    bool emit(Event::Kind kind) {
        Event e;
        e.kind = kind;
        return reader_.dispatch(e);
    }
    Reader& reader_;
};

class SkipFrame final : public Frame {
  public:
    Step on_event(const Event& event, Reader&) override {
        switch (event.kind) {
            case Event::Kind::BeginObject:
            case Event::Kind::BeginArray:
                ++depth_;
                break;
            case Event::Kind::EndObject:
            case Event::Kind::EndArray:
                if (--depth_ == 0)
                    return Step::Finished;
                break;
            default:
                break;
        }
        return Step::Continue;
    }

  private:
    // Starts at 1 because skip_value pushes this frame after the opening bracket: for {"a":[1]}
    // the depth goes 1, 2 on '[', 1 on ']', 0 on '}', which finishes the frame.
    std::size_t depth_ = 1;
};

// Names an event for type errors, e.g. "invalid type: string, expected u32"; keys and closing
// events fall through to "token".
std::string_view describe(const Event& event) {
    switch (event.kind) {
        case Event::Kind::Null:
            return "null";
        case Event::Kind::Boolean:
            return event.boolean ? "boolean `true`" : "boolean `false`";
        case Event::Kind::Unsigned:
        case Event::Kind::Integer:
            return "integer";
        case Event::Kind::Float:
            return "floating point";
        case Event::Kind::String:
            return "string";
        case Event::Kind::BeginObject:
            return "map";
        case Event::Kind::BeginArray:
            return "sequence";
        default:
            return "token";
    }
}

}  // namespace

std::string quotable_text(std::string_view text, std::size_t max_bytes) {
    constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
    std::string repaired = base::replace_invalid_utf8(text);
    if (repaired.size() <= max_bytes)
        return repaired;
    // The ellipsis takes three bytes: with max_bytes 64, at most 61 bytes of text are kept, fewer
    // when cut_utf8 must stop before a character; a budget of three or less leaves only the
    // ellipsis.
    const std::size_t room = max_bytes > kEllipsis.size() ? max_bytes - kEllipsis.size() : 0;
    std::string out(base::cut_utf8(repaired, room));
    out += kEllipsis;
    return out;
}

std::optional<std::string> Reader::run(std::string_view text) {
    const char* last = text.data();
    set_position(text.data(), &last);
    SaxAdapter sax(*this);
    TrackingIterator first(text.data(), &last);
    TrackingIterator end(text.data() + text.size(), &last);
    // strict makes the parser reject anything after the first value.
    const bool ok =
        nlohmann::json::sax_parse(first, end, &sax, nlohmann::json::input_format_t::json,
                                  /*strict=*/true);
    // last is a local, so last_ is cleared before it can dangle; the frames, which refer to out,
    // are dropped as well.
    stack_.clear();
    last_ = nullptr;
    if (!ok && !error_)
        error_ = "invalid JSON";
    if (error_)
        error_ = quotable_text(*error_, kMaxErrorBytes);
    return std::move(error_);
}

std::string Reader::position() const {
    if (begin_ == nullptr || last_ == nullptr || *last_ == nullptr)
        return {};
    // Counts bytes, not characters: with last at the x of "{\n  x", line is 2, line_start is just
    // after the newline and the column is 3.
    std::size_t line = 1;
    const char* line_start = begin_;
    for (const char* p = begin_; p < *last_; ++p) {
        if (*p == '\n') {
            ++line;
            line_start = p + 1;
        }
    }
    return fmt::format(" at line {} column {}", line, *last_ - line_start + 1);
}

// Only the first error is kept; later calls still return false so that the parse unwinds.
bool Reader::fail(std::string_view message) {
    if (!error_)
        error_ = std::string(message) + position();
    return false;
}

bool Reader::type_error(const Event& event, std::string_view expected) {
    return fail(fmt::format("invalid type: {}, expected {}", describe(event), expected));
}

void Reader::parse_error(std::string_view message) {
    // nlohmann's text starts with "[json.exception.parse_error.101] "; the rest
    // already names line and column.
    if (message.starts_with("[json.exception.")) {
        if (const auto close = message.find("] "); close != std::string_view::npos)
            message.remove_prefix(close + 2);
    }
    // An error that our own rules recorded first wins over the parser's.
    if (error_)
        return;
    // The parser quotes the token it read last, raw bytes of the file included.
    constexpr std::string_view kLastRead = "; last read: '";
    const std::size_t at = message.find(kLastRead);
    if (at == std::string_view::npos) {
        error_ = base::replace_invalid_utf8(message);
        return;
    }
    // The excerpt between the marker and the closing quote is bounded to kMaxQuotedBytes, and the
    // quote is put back after it.
    std::string_view excerpt = message.substr(at + kLastRead.size());
    if (excerpt.ends_with('\''))
        excerpt.remove_suffix(1);
    error_ = base::replace_invalid_utf8(message.substr(0, at + kLastRead.size()));
    *error_ += quotable_text(excerpt, kMaxQuotedBytes);
    *error_ += '\'';
}

bool Reader::dispatch(const Event& event) {
    // An empty stack means the event starts the root value; root_ is cleared first, so any later
    // top-level event becomes "trailing value".
    if (stack_.empty()) {
        if (root_ == nullptr)
            return fail("trailing value");
        auto* root = root_;
        root_ = nullptr;
        return root(event, *this, root_target_);
    }
    switch (stack_.back()->on_event(event, *this)) {
        case Frame::Step::Continue:
            return true;
        case Frame::Step::Finished:
            // The finished frame is the one that got the event: frames pushed by a
            // value always finish before the frame that pushed them.
            stack_.pop_back();
            return true;
        case Frame::Step::Failed:
            return false;
    }
    return false;
}

bool skip_value(const Event& event, Reader& reader) {
    // A scalar is done with its one event; an object or array needs a frame to consume the rest.
    if (event.kind == Event::Kind::BeginObject || event.kind == Event::Kind::BeginArray)
        reader.push(std::make_unique<SkipFrame>());
    return true;
}

bool read_unsigned(const Event& event, Reader& reader, std::uint64_t max, std::string_view name,
                   std::uint64_t& out) {
    // For a u8, max is 255, so 256 fails with "invalid value: integer `256`, expected u8".
    if (event.kind == Event::Kind::Unsigned) {
        if (event.unsigned_value > max) {
            return reader.fail(fmt::format("invalid value: integer `{}`, expected {}",
                                           event.unsigned_value, name));
        }
        out = event.unsigned_value;
        return true;
    }
    // nlohmann reports non-negative integers as unsigned, so an Integer event here is negative and
    // is refused with its value.
    if (event.kind == Event::Kind::Integer) {
        return reader.fail(
            fmt::format("invalid value: integer `{}`, expected {}", event.integer_value, name));
    }
    // Floats such as 1.0 are refused here as well, as "invalid type: floating point".
    return reader.type_error(event, name);
}

bool Codec<float>::read(const Event& event, Reader& reader, float& out) {
    constexpr float kMax = std::numeric_limits<float>::max();
    switch (event.kind) {
        case Event::Kind::Unsigned:
            // Large integers round to the nearest float: 16777217 becomes 16777216.
            out = static_cast<float>(event.unsigned_value);
            return true;
        case Event::Kind::Integer:
            out = static_cast<float>(event.integer_value);
            return true;
        case Event::Kind::Float: {
            // Round the decimal text once, straight to 32 bits: going through the
            // parser's double could round twice and miss the written value.
            float v = 0.0f;
            const char* first = event.text.data();
            const char* last = first + event.text.size();
            // from_chars reports result_out_of_range for magnitudes beyond float, and that case
            // falls through to the clamp below.
            const auto res = std::from_chars(first, last, v);
            if (res.ec == std::errc() && res.ptr == last) {
                out = v;
                return true;
            }
            // Out of range (or unreadable): a huge magnitude becomes the largest
            // float, never an infinity the rest of the program cannot use; a tiny
            // one becomes the nearest float to the parser's value.
            const double d = event.float_value;
            // NaN becomes 0; an infinite double also meets the comparisons below and is clamped.
            if (std::isnan(d))
                out = 0.0f;
            else if (d >= static_cast<double>(kMax))
                out = kMax;
            else if (d <= -static_cast<double>(kMax))
                out = -kMax;
            else
                out = static_cast<float>(d);
            return true;
        }
        default:
            return reader.type_error(event, "f32");
    }
}

bool Codec<bool>::read(const Event& event, Reader& reader, bool& out) {
    // Only true and false pass; 0 or 1 gives "invalid type: integer, expected a boolean".
    if (event.kind != Event::Kind::Boolean)
        return reader.type_error(event, "a boolean");
    out = event.boolean;
    return true;
}

bool Codec<std::string>::read(const Event& event, Reader& reader, std::string& out) {
    // The parser has already refused text that is not valid UTF-8.
    if (event.kind != Event::Kind::String)
        return reader.type_error(event, "a string");
    // Copied because the event's text is only a view.
    out.assign(event.text);
    return true;
}

}  // namespace quillet::core::json
