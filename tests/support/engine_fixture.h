#pragma once

#include <gtest/gtest.h>

#include "engine/core/engine_core.h"

// Starts the engine before each test and shuts it down after.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { InitEngine(); }
    void TearDown() override { ShutdownEngine(); }
};

// The engine's lifetime as a member, for fixtures whose later members (a RecordingCallbacks
// host) must be set up after InitEngine, which empties the callback slots.
struct EngineSession {
    EngineSession() { InitEngine(); }
    ~EngineSession() { ShutdownEngine(); }
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;
};
