/*
 * Reports a failed internal check on stderr, then aborts the process.
 */
#include "invariant.hpp"

#include <cstdio>
#include <cstdlib>

namespace quillet::dsp::detail {

void invariant_failed(const char* what) noexcept {
    std::fprintf(stderr, "quillet dsp: internal check failed: %s\n", what);
    std::abort();
}

}  // namespace quillet::dsp::detail
