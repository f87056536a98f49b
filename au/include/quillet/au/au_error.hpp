// The plug-in host's error. Its one kind is a unit that could not be created;
// the text is what the insert chain panel shows for a failed slot, and the
// reason, as the host itself reported it, tells a plug-in that is not installed
// from one that is there but could not be loaded.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>

namespace quillet::au {

enum class AuErrorKind { CreateFailed };

// Why a creation failed. Never read from the text: the host reports it.
enum class AuLoadFailure : std::uint8_t {
    // No installed plug-in has the slot's codes.
    NotInstalled,
    // Instantiation did not finish within the host's time-out.
    TimedOut,
    // Installed, but it could not be loaded, instantiated or configured.
    Failed,
};

class AuError {
  public:
    // `host_text` is the host's reason ("LV2 plugin không tồn tại trên máy này.").
    static AuError create_failed(std::string host_text,
                                 AuLoadFailure reason = AuLoadFailure::Failed);

    AuErrorKind kind() const { return kind_; }
    AuLoadFailure reason() const { return reason_; }
    const std::string& host_text() const { return host_text_; }
    // "Không thể khởi tạo LV2: {host text}"
    std::string to_string() const;

    bool operator==(const AuError&) const = default;

  private:
    AuError(AuErrorKind kind, AuLoadFailure reason, std::string text)
        : kind_(kind), reason_(reason), host_text_(std::move(text)) {}
    AuErrorKind kind_;
    AuLoadFailure reason_;
    std::string host_text_;
};

}  // namespace quillet::au

template <>
struct fmt::formatter<quillet::au::AuError> : fmt::formatter<std::string> {
    template <class Context>
    auto format(const quillet::au::AuError& e, Context& ctx) const {
        return fmt::formatter<std::string>::format(e.to_string(), ctx);
    }
};
