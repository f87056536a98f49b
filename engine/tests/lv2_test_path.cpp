// The test plug-in bundle goes on LV2_PATH before main, before anything scans.
#include "quillet/testing/lv2_plugins.hpp"

namespace {

const bool kLv2PathSet = quillet::testing::put_test_bundle_on_lv2_path();

}  // namespace
