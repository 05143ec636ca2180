/*
 * Holds one process-wide SharingSettings behind a mutex; reads return a copy made under the lock,
 * and writes replace it whole.
 */
#include "sharing/settings/sharing_settings.h"

#include <mutex>

namespace {

std::mutex& SettingsMutex() {
    static std::mutex mutex;
    return mutex;
}

SharingSettings& Stored() {
    static SharingSettings settings;
    return settings;
}

}  // namespace

SharingSettings GetSharingSettings() {
    std::lock_guard<std::mutex> lock(SettingsMutex());
    return Stored();
}

void SetSharingSettings(const SharingSettings& settings) {
    std::lock_guard<std::mutex> lock(SettingsMutex());
    Stored() = settings;
}

std::string JoinServiceAddress(const std::string& address, const std::string& path) {
    std::string joined = address;
    while (!joined.empty() && joined.back() == '/') joined.pop_back();
    return joined + path;
}
