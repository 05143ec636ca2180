#pragma once

#include <chrono>

#include "engine/core/engine_callbacks.h"
#include "render/driver/render_driver.h"

// Tests only: while it lives, every progress report the render driver makes reaches the report
// callback, however close together; at its end the callback is dropped and the interval is back.
struct EveryProgressReport {
    EveryProgressReport() { SetProgressReportInterval(std::chrono::milliseconds{0}); }
    ~EveryProgressReport() {
        SetReportProgressCallback(nullptr);
        SetProgressReportInterval(DefaultProgressReportInterval);
    }
    EveryProgressReport(const EveryProgressReport&) = delete;
    EveryProgressReport& operator=(const EveryProgressReport&) = delete;
};
