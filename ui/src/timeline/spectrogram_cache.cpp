#include "quillet/ui/timeline/spectrogram_cache.hpp"

namespace quillet::ui {

void clear_spectrogram_cache(App& /*app*/) {}

}  // namespace quillet::ui
