#include "ui/bridge/sharing_services.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_core.h"
#include "sharing/settings/sharing_settings.h"
#include "tests/support/http_stand_in.h"
#include "ui/bridge/engine_callback_bridge.h"

namespace {

TEST(SharingServices, SettingsSectionOverridesTheDefaultsWhereItHasValues) {
    QTemporaryDir dir;
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    store.setValue("sharing/galleryaddress", "https://gallery.other.example");
    store.setValue("sharing/videodeveloperkey", "KEY");
    store.setValue("sharing/photohostconsumerid", "123456789");
    store.setValue("sharing/videowebaddress", "");
    const SharingSettings values = ReadSharingSettings(store);
    const SharingSettings defaults;
    EXPECT_EQ(values.galleryAddress, "https://gallery.other.example");
    EXPECT_EQ(values.videoDeveloperKey, "KEY");
    EXPECT_EQ(values.photoHostConsumerId, "123456789");
    EXPECT_EQ(values.videoWebAddress, defaults.videoWebAddress);
    EXPECT_EQ(values.photoHostAddress, defaults.photoHostAddress);
    EXPECT_TRUE(values.photoHostPrivateKey.empty());
    // Four keys were set before the read, so any key written by ReadSharingSettings would raise
    // the count.
    EXPECT_EQ(store.allKeys().size(), 4);  // reading writes nothing
    // Every built-in service address is a secure one.
    for (const std::string& address :
         {defaults.galleryAddress, defaults.videoAccountAddress, defaults.videoUploadAddress,
          defaults.videoWebAddress, defaults.photoHostAddress}) {
        // rfind from position 0 returns 0 only when the string starts with the prefix.
        EXPECT_EQ(address.rfind("https://", 0), 0u) << address;
    }
}

TEST(SharingServices, TheBridgeSlotsReachTheNetworkThroughTheTransport) {
    InitEngine();
    {
        EngineCallbackBridge bridge(nullptr);
        InstallEngineCallbacks(&bridge);
        HttpStandIn server({{200, {}, "OK"}});
        InstallHttpTransport(bridge);
        char buffer[16];
        // length goes in as the buffer size and comes back as the number of bytes received, here 2
        // for "OK".
        int length = sizeof buffer;
        EXPECT_EQ(Callbacks().HttpGet(server.Url("/x").c_str(), buffer, &length), 200);
        EXPECT_EQ(std::string(buffer, length), "OK");
        EXPECT_EQ(server.Requests().at(0).Header("User-Agent"), "Tavrolin Photo Morpher");
        DetachEngineCallbacks();
    }
    ShutdownEngine();
}

}  // namespace
