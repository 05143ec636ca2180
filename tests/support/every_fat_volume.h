#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "tests/support/fat_volume.h"

// Runs `each` on a volume of every kind this machine can mount, one after another, each with its
// kind in the trace. The kinds it cannot mount are named in the test's output and its record;
// where it can mount none, the test is skipped, naming why. Called last in a test, as it may
// skip it.
template <class Each>
void OnEveryFatVolume(Each&& each) {
    std::string untried;
    int tried = 0;
    for (const FatVolume::Kind kind : EveryFatKind) {
        FatVolume volume(kind);
        if (!volume.mounted()) {
            untried += (untried.empty() ? "" : "; ") + volume.reason();
            continue;
        }
        ++tried;
        SCOPED_TRACE(volume.name());
        each(static_cast<const FatVolume&>(volume));
        if (::testing::Test::HasFatalFailure()) return;
    }
    if (tried == 0) GTEST_SKIP() << untried;
    if (untried.empty()) return;
    ::testing::Test::RecordProperty("untried", untried);
    std::cout << "Not tried: " << untried << std::endl;
}
