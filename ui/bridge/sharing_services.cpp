/*
 * Wires the sharing clients to their services. The HTTP client is started and its three callbacks
 * are given to the bridge. The "sharing" settings group is read into a SharingSettings value,
 * which starts from its defaults and is handed over through SetSharingSettings.
 */
#include "ui/bridge/sharing_services.h"

#include <QSettings>
#include <QString>
#include <string>

#include "engine/text/language_table.h"
#include "sharing/http/http_client.h"
#include "sharing/settings/sharing_settings.h"
#include "ui/bridge/engine_callback_bridge.h"

namespace {

void ReadText(QSettings& settings, const char* key, std::string* value) {
    const QString text = settings.value(QLatin1String(key)).toString();
    // A missing key converts to an empty QString, so an absent entry and a blank entry both leave
    // the default in place.
    if (!text.isEmpty()) *value = text.toStdString();
}

}  // namespace

void InstallHttpTransport(EngineCallbackBridge& bridge) {
    InitHttpClient(GetLanguageText("APP_TITLE"));
    bridge.setHttpFunctions(HttpGetCallback, HttpPostFormCallback, HttpPostRelatedCallback);
}

SharingSettings ReadSharingSettings(QSettings& settings) {
    SharingSettings values;
    // Inside the group each key is read as "sharing/<key>"; endGroup must follow so that the
    // caller's QSettings prefix is restored.
    settings.beginGroup(QStringLiteral("sharing"));
    ReadText(settings, "galleryaddress", &values.galleryAddress);
    ReadText(settings, "signupaddress", &values.signUpAddress);
    ReadText(settings, "sendmorphaddress", &values.sendMorphAddress);
    ReadText(settings, "submissionaddress", &values.submissionAddress);
    ReadText(settings, "videoaccountaddress", &values.videoAccountAddress);
    ReadText(settings, "videouploadaddress", &values.videoUploadAddress);
    ReadText(settings, "videowebaddress", &values.videoWebAddress);
    ReadText(settings, "videodeveloperkey", &values.videoDeveloperKey);
    ReadText(settings, "videoclientid", &values.videoClientId);
    ReadText(settings, "photohostaddress", &values.photoHostAddress);
    ReadText(settings, "photohostprivatekey", &values.photoHostPrivateKey);
    ReadText(settings, "photohostconsumerid", &values.photoHostConsumerId);
    settings.endGroup();
    return values;
}

void LoadSharingSettings(QSettings& settings) {
    SetSharingSettings(ReadSharingSettings(settings));
}
