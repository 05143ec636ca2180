#pragma once

#include <gtest/gtest.h>

#include "engine/engine_core.h"

// Starts the engine before each test and shuts it down after.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { InitEngine(); }
    void TearDown() override { ShutdownEngine(); }
};
