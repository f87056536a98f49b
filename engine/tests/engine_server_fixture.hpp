// A PulseAudio server of the test's own, with PULSE_SERVER pointing at it and
// a device layer connected to it: for the engine tests that play, capture,
// change the default device or remove devices.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "audio_test_support.hpp"
#include "quillet/engine/pulse_audio_host.hpp"
#include "quillet/testing/pulse_server.hpp"
#include "quillet/testing/temp_dir.hpp"

namespace quillet::engine::test {

class EngineServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QUILLET_REQUIRE_PULSE_SERVER();
        server_.emplace();
        ASSERT_TRUE(server_->ok()) << server_->error();
        address_ = server_->address();
        env_.emplace("PULSE_SERVER", address_);
        host_ = make_pulse_audio_host();
    }
    void TearDown() override {
        host_.reset();
        env_.reset();
        server_.reset();
    }

    // Unloads the module whose arguments hold `needle` ("sink_name=q_out44 ").
    void unload_module(const std::string& needle) {
        const std::string module = pactl_index_of(address_, "modules", needle);
        ASSERT_FALSE(module.empty()) << needle;
        ASSERT_EQ(pactl(address_, {"unload-module", module}), 0);
    }

    std::optional<quillet::testing::PrivatePulseServer> server_;
    std::optional<quillet::testing::ScopedEnv> env_;
    std::string address_;
    std::shared_ptr<AudioHost> host_;
};

}  // namespace quillet::engine::test
