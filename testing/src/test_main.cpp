#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "quillet/base/log.hpp"

int main(int argc, char** argv) {
    // Takes being recorded live in the folder of the user's files: the tests'
    // go to a folder of the build, never among the user's own. A test that
    // wants another sets its own.
    setenv("XDG_DATA_HOME", QUILLET_BINARY_DIR "/test_user_files", 1);
    // As in the program: before any thread starts, and never undone.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ::testing::InitGoogleTest(&argc, argv);
    quillet::base::install_logger("error");
    return RUN_ALL_TESTS();
}
