#include "dialogs/upload_wizard/upload_wizard_dialog.h"

#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "dialogs/upload_wizard/upload_choices.h"
#include "dialogs/wizard/sharing_wizard_host.h"
#include "engine/model/output_settings.h"
#include "sharing/clients/upload_clients.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/ui_services.h"
#include "ui/settings/app_settings.h"
#include "ui/text/text_helpers.h"

namespace {

constexpr int kTimerMs = 100;

int FirstMorphType() {
    int type = 0;
    if (TheEngine().GetMorphType(0, &type) != 0) return 0;
    return type;
}

QString ToText(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

int UploadWithSharingClients(const UploadJob& job, UploadOutputs* outputs) {
    char page[UploadTextCapacity] = {};
    char file[UploadTextCapacity] = {};
    char html[UploadTextCapacity] = {};
    char forum[UploadTextCapacity] = {};
    UploadRecord record;
    record.site = job.site;
    record.userName = job.userName.c_str();
    record.password = job.password.c_str();
    record.outputType = job.outputType;
    record.file = job.file.c_str();
    record.title = job.title.c_str();
    record.pageAddress = page;
    record.fileAddress = file;
    record.htmlTag = html;
    record.forumCode = forum;
    const int result = UploadAnimation(&record);
    outputs->pageAddress = page;
    outputs->fileAddress = file;
    outputs->htmlTag = html;
    outputs->forumCode = forum;
    return result;
}

UploadWizardDialog::UploadWizardDialog(SharingWizardHost& host, Uploader uploader, QWidget* parent)
    : WizardDialog(parent),
      m_host(host),
      m_uploader(std::move(uploader)),
      m_website(*this, host.settings(), host.KeepsPasswords()),
      m_info(*this, host.settings(), FirstMorphType(),
             UploadLayoutName(TheEngine().GetLayoutPath()),
             [this] { return m_website.GetSelectedSite(); }),
      m_send(*this, "DLGUPLOADWIZARD_SEND_"),
      m_urls(*this),
      m_timer(new QTimer(this)),
      m_worker(*this) {
    setWindowTitle(LookupText("DLGUPLOADWIZARD"));
    m_website.siteChanged = [this](int oldSite) {
        m_info.SaveType(oldSite);
        m_info.UpdateTypes();
    };
    AddPage(&m_website, WholePage);
    AddPage(&m_info, WholePage);
    AddPage(&m_send, WholePage);
    AddPage(&m_urls, WholePage);
    m_timer->setInterval(kTimerMs);
    connect(m_timer, &QTimer::timeout, this, [this] { m_send.Tick(); });
    Start();
}

UploadWizardDialog::~UploadWizardDialog() {
    SaveSettings();
}

void UploadWizardDialog::ShowPage(int step) {
    switch (step) {
        case StepWebsite:
            SetHeadings("DLGUPLOADWIZARD_WEBSITE_HEADING", "DLGUPLOADWIZARD_WEBSITE_SUBHEADING");
            m_website.show();
            break;
        case StepInfo:
            SetHeadings("DLGUPLOADWIZARD_INFO_HEADING", "DLGUPLOADWIZARD_INFO_SUBHEADING");
            m_info.show();
            nextButton()->setEnabled(m_info.GetSelectedType() != 0);
            break;
        case StepSend:
            SetHeadings("DLGUPLOADWIZARD_SEND_HEADING", "DLGUPLOADWIZARD_SEND_SUBHEADING");
            m_send.show();
            nextButton()->setEnabled(false);
            m_send.SetSize(ReadableFileSize(m_renderedFile));
            RefreshPage();
            m_send.sendButton()->setFocus();
            break;
        case StepUrls:
            SetHeadings("DLGUPLOADWIZARD_URLS_HEADING", "DLGUPLOADWIZARD_URLS_SUBHEADING");
            backButton()->setEnabled(false);
            m_urls.SetTexts(ToText(m_outputs.pageAddress), ToText(m_outputs.fileAddress),
                            ToText(m_outputs.htmlTag), ToText(m_outputs.forumCode));
            m_urls.show();
            SetNextFinish(true);
            break;
        default:
            break;
    }
}

void UploadWizardDialog::UpdatePage(int step) {
    if (step == StepInfo) {
        nextButton()->setEnabled(m_info.GetSelectedType() != 0);
        return;
    }
    if (step != StepSend) return;
    if (m_send.TakeSendRequest()) {
        StartUpload();
    } else {
        m_send.UpdateEstimate();
    }
}

void UploadWizardDialog::StartUpload() {
    UploadJob job;
    job.site = m_website.GetSelectedSite();
    job.userName = m_website.userName().toStdString();
    job.password = m_website.password().toStdString();
    job.outputType = m_info.GetSelectedType();
    job.file = QFile::encodeName(m_renderedFile).toStdString();
    job.title = m_info.title().toStdString();
    m_send.sendButton()->setEnabled(false);
    m_send.StartProgress();
    backButton()->setEnabled(false);
    m_timer->start();
    auto outputs = std::make_shared<UploadOutputs>();
    const Uploader uploader = m_uploader;
    const bool started =
        m_worker.Start([uploader, job, outputs] { return uploader(job, outputs.get()); },
                       [this, outputs](int result) { OnUploadDone(result, *outputs); });
    if (!started) OnUploadDone(UploadError, UploadOutputs());
}

void UploadWizardDialog::OnUploadDone(int result, const UploadOutputs& outputs) {
    m_timer->stop();
    m_send.StopProgress();
    cancelButton()->setEnabled(true);
    if (result == UploadOk) {
        m_outputs = outputs;
        nextButton()->setEnabled(true);
        cancelButton()->hide();
    } else {
        m_send.sendButton()->setEnabled(true);
        backButton()->setEnabled(true);
    }
    ShowMessage(this, LookupText(UploadResultKey(result)),
                result == UploadOk ? MessageKind::Information : MessageKind::Warning);
    if (result == UploadOk) GoToPage(StepUrls);
}

void UploadWizardDialog::OnOK() {
    switch (currentStep()) {
        case StepWebsite:
            m_website.SaveAccount(-1);
            GoToPage(StepInfo);
            break;
        case StepInfo: {
            m_info.SaveType(-1);
            const bool gallery = m_website.GetSelectedSite() == UploadSiteGallery;
            if (RenderUpload(m_info.GetSelectedType(), gallery) == 1) GoToPage(StepSend);
            break;
        }
        case StepSend:
            GoToPage(StepUrls);
            break;
        case StepUrls:
            done(Accepted);
            break;
        default:
            break;
    }
}

int UploadWizardDialog::RenderUpload(int outputType, bool withThumbnail) {
    if (outputType == 0) return 0;
    std::string codec;
    if (outputType == ToInt(OutputType::OutputAvi)) {
        codec = m_host.LayoutCodec();
        // The compressor chosen here is for this upload only; the layout keeps its settings.
        if (codec.empty() && !m_host.ChooseCodec(this, &codec)) return 0;
    }
    if (outputType == m_renderedType && codec == m_renderedCodec) return 1;
    if (m_host.RenderTemporary(this, outputType, codec, &m_renderedFile) != 1) {
        m_renderedType = 0;
        return 0;
    }
    if (withThumbnail && !m_host.MakeThumbnail(this, m_renderedFile + QStringLiteral(".thm"))) {
        m_renderedType = 0;
        return 0;
    }
    m_renderedType = outputType;
    m_renderedCodec = codec;
    return 1;
}

void UploadWizardDialog::done(int result) {
    if (workerRunning()) return;
    SaveSettings();
    WizardDialog::done(result);
}

void UploadWizardDialog::SaveSettings() {
    if (m_settingsSaved) return;
    m_settingsSaved = true;
    m_website.SaveAccount(-1);
    m_info.SaveType(-1);
    AppSettings& settings = m_host.settings();
    for (size_t site = 0; site < AppSettings::UploadSiteCount; ++site) {
        if (settings.uploadRememberPassword[site] == 0) {
            settings.uploadUserName[site].clear();
            settings.uploadPassword[site].clear();
        }
    }
}
