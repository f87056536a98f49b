#include "quillet/base/thread_name.hpp"

#include <pthread.h>

#include <string>

namespace quillet::base {

void set_current_thread_name(std::string_view name) {
    std::string truncated(name.substr(0, kMaxThreadNameLength));
    // Failure only means the name is not shown by tools; nothing depends on it.
    (void)pthread_setname_np(pthread_self(), truncated.c_str());
}

}  // namespace quillet::base
