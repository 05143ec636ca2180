#pragma once

#include <QString>
#include <functional>
#include <string>

#include "dialogs/upload_wizard/upload_wizard_pages.h"
#include "dialogs/wizard/wizard_dialog.h"
#include "dialogs/wizard/wizard_send_page.h"
#include "dialogs/wizard/wizard_worker.h"

class QTimer;
class SharingWizardHost;

// What one upload sends and what it gives back; copied to the upload thread and back.
struct UploadJob {
    int site = 0;
    std::string userName;
    std::string password;
    int outputType = 0;
    std::string file;
    std::string title;
};
struct UploadOutputs {
    std::string pageAddress;
    std::string fileAddress;
    std::string htmlTag;
    std::string forumCode;
};
// Runs one upload (on the upload thread); the result is an UploadResult.
using Uploader = std::function<int(const UploadJob& job, UploadOutputs* outputs)>;
// The uploader over the sharing clients.
int UploadWithSharingClients(const UploadJob& job, UploadOutputs* outputs);

// The upload wizard: site and account, file type and title (the layout is rendered into a
// private temporary file on leaving that step), the upload on a worker thread, and the links
// to share.
class UploadWizardDialog : public WizardDialog {
    Q_OBJECT

public:
    enum Step { StepWebsite = 0, StepInfo = 1, StepSend = 2, StepUrls = 3 };

    UploadWizardDialog(SharingWizardHost& host, Uploader uploader = UploadWithSharingClients,
                       QWidget* parent = nullptr);
    ~UploadWizardDialog() override;

    // 1 rendered (or rendered before with the same type and codec), 0 not.
    int renderUpload(int outputType, bool withThumbnail);

    UploadWizardWebsitePage& websitePage() { return m_website; }
    UploadWizardInfoPage& infoPage() { return m_info; }
    WizardSendPage& sendPage() { return m_send; }
    UploadWizardUrlsPage& urlsPage() { return m_urls; }
    int renderedType() const { return m_renderedType; }
    const QString& renderedFile() const { return m_renderedFile; }
    const UploadOutputs& outputs() const { return m_outputs; }

    void onOk() override;
    void done(int result) override;

protected:
    void showPage(int step) override;
    void updatePage(int step) override;

private:
    void startUpload();
    void onUploadDone(int result, const UploadOutputs& outputs);
    void saveSettings();

    SharingWizardHost& m_host;
    Uploader m_uploader;
    int m_renderedType = 0;
    QString m_renderedFile;
    std::string m_renderedCodec;
    UploadOutputs m_outputs;
    UploadWizardWebsitePage m_website;
    UploadWizardInfoPage m_info;
    WizardSendPage m_send;
    UploadWizardUrlsPage m_urls;
    QTimer* m_timer;
    WizardWorker m_worker;
    bool m_settingsSaved = false;
};
