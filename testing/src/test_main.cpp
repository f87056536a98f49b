#include <gtest/gtest.h>

#include "quillet/base/log.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    quillet::base::install_logger("error");
    return RUN_ALL_TESTS();
}
