#include <curl/curl.h>
#include <gtest/gtest.h>

#include "quillet/base/log.hpp"

int main(int argc, char** argv) {
    // As in the program: before any thread starts, and never undone.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ::testing::InitGoogleTest(&argc, argv);
    quillet::base::install_logger("error");
    return RUN_ALL_TESTS();
}
