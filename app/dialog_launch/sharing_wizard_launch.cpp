/*
 * Adapts the main frame to the host that the upload and e-mail wizards call back through, and runs
 * each wizard modally over the frame. Each run makes a fresh host that holds only a reference to
 * the frame. It forwards settings, renders, saving and the password store to the frame, and asks
 * the engine for the codec, the thumbnail and the submission size. The host is declared before the
 * dialog, so it outlives the wizard that calls it.
 */
#include "app/dialog_launch/sharing_wizard_launch.h"

#include <QFile>

#include "app/frame/layout_guard.h"
#include "app/frame/main_frame.h"
#include "dialogs/email_wizard/email_wizard_dialog.h"
#include "dialogs/upload_wizard/upload_wizard_dialog.h"
#include "dialogs/wizard/sharing_wizard_host.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/ui_services.h"
#include "ui/settings/password_store.h"

namespace {

class MainFrameSharingHost final : public SharingWizardHost {
public:
    explicit MainFrameSharingHost(MainFrame& frame) : m_frame(frame) {}
    AppSettings& settings() override { return m_frame.settings(); }
    // Passes true as renderOutput's first argument for every render the wizard asks for, ignores
    // the widget, and returns the frame's result as it is.
    int renderTemporary(QWidget*, int type, const std::string& codec, QString* path) override {
        return m_frame.renderOutput(true, type, codec, path);
    }
    std::string layoutCodec() override {
        std::string codec;
        // The codec is returned only when the query succeeds; on failure the wizard gets an empty
        // string.
        if (!QueryEngineText([](char* b, int* s) { return TheEngine().GetOutputCodec(b, s); },
                             &codec))
            return std::string();
        return codec;
    }
    bool chooseCodec(QWidget*, std::string* codec) override {
        const CodecChooser choose = m_frame.renderCodecChooser();
        // A frame with no chooser gives false, the same as a chooser that declined.
        return choose && choose(codec);
    }
    bool saveLayout() override { return m_frame.saveLayout(); }
    bool makeThumbnail(QWidget* owner, const QString& path) override {
        // Engine result 0 means the thumbnail was written. Any other value is a failure code that
        // FileFailureText turns into the message shown over owner before false is returned.
        const int result = TheEngine().MakeThumbnail(0, QFile::encodeName(path).constData());
        if (result == 0) return true;
        ShowMessage(owner, FileFailureText(result), MessageKind::Error);
        return false;
    }
    long long submissionSize(bool* tooLarge) override {
        int large = 0;
        // The engine gives the size as an int and the flag through an out parameter. tooLarge must
        // point somewhere, and the int is widened to long long.
        const int size = TheEngine().GetSubmissionSize(&large);
        *tooLarge = large != 0;
        return size;
    }
    bool keepsPasswords() override {
        PasswordStore* store = m_frame.passwordStore();
        // Having no store and having one that is not available both count as not keeping
        // passwords.
        return store != nullptr && store->available();
    }

private:
    MainFrame& m_frame;
};

}  // namespace

std::unique_ptr<SharingWizardHost> MakeMainFrameSharingHost(MainFrame& frame) {
    return std::make_unique<MainFrameSharingHost>(frame);
}

void RunUploadWizard(MainFrame& frame) {
    const std::unique_ptr<SharingWizardHost> host = MakeMainFrameSharingHost(frame);
    UploadWizardDialog wizard(*host, UploadWithSharingClients, &frame);
    wizard.exec();
}

void RunEmailWizard(MainFrame& frame, bool sendLayout) {
    const std::unique_ptr<SharingWizardHost> host = MakeMainFrameSharingHost(frame);
    EmailWizardDialog wizard(*host, sendLayout, SendWithSharingClients, &frame);
    wizard.exec();
}
