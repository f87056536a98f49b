/*
 * Builds the error for a failed plug-in creation from the host's text and a load-failure reason,
 * and formats it as a message that names the plug-in format.
 */
#include "quillet/au/au_error.hpp"

#include "quillet/native/au_host.hpp"

namespace quillet::au {

AuError AuError::create_failed(std::string host_text, AuLoadFailure reason) {
    return AuError(AuErrorKind::CreateFailed, reason, std::move(host_text));
}

std::string AuError::to_string() const {
    return fmt::format("Không thể khởi tạo {}: {}", native::kPluginFormatName, host_text_);
}

}  // namespace quillet::au
