#pragma once

class EngineCallbackBridge;
class QSettings;
struct SharingSettings;

// The services behind the sharing clients: the HTTP transport of the bridge's HTTP slots and
// the addresses and keys of the sites, which live in the settings' "sharing" section.

// Starts the HTTP client once (call before any sharing thread runs) with the application's
// title as user agent and makes it the bridge's HTTP transport.
void InstallHttpTransport(EngineCallbackBridge& bridge);

// Reads the "sharing" section: galleryaddress, signupaddress, sendmorphaddress,
// submissionaddress, videoaccountaddress, videouploadaddress, videowebaddress,
// videodeveloperkey, videoclientid, photohostaddress, photohostprivatekey and
// photohostconsumerid. A missing or empty value keeps the built-in default. Nothing is written.
SharingSettings ReadSharingSettings(QSettings& settings);

// Reads the section and hands it to the sharing clients.
void LoadSharingSettings(QSettings& settings);
