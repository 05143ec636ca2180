#pragma once

#include <string>

// Addresses and secrets of the services the sharing clients talk to. They are settings, not
// built-in texts: the application fills them from its stored settings at start-up (see
// ui/bridge), and a value left empty falls back as each member says. Nothing here is logged
// or shown.
struct SharingSettings {
    // The maker's gallery server; the clients add "/upload.php", "/view.php" and "/anim/".
    std::string galleryAddress = "https://gallery.tavrolin.example";
    // The maker's sign-up and sharing scripts; empty: the language texts "URL_INFO" and
    // "URL_SENDMORPH".
    std::string signUpAddress;
    std::string sendMorphAddress;
    // Where layouts sent to the maker are e-mailed.
    std::string submissionAddress;
    // The video site's account, upload and web servers.
    std::string videoAccountAddress = "https://www.google.com";
    std::string videoUploadAddress = "https://uploads.gdata.youtube.com";
    std::string videoWebAddress = "https://www.youtube.com";
    std::string videoDeveloperKey;
    std::string videoClientId;
    // The photo host's API server.
    std::string photoHostAddress = "https://api.photobucket.com";
    std::string photoHostPrivateKey;
    std::string photoHostConsumerId;
};

// A copy of the current settings; safe from any thread.
SharingSettings GetSharingSettings();
void SetSharingSettings(const SharingSettings& settings);

// The address with any trailing '/' removed and the path appended.
std::string JoinServiceAddress(const std::string& address, const std::string& path);
