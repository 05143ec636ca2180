/*
 * Runs the four-page upload wizard: site and account, output type and title, sending, then the
 * resulting addresses. onOk moves forward a page at a time. Leaving the info page renders a
 * temporary file through the host, cached by type and codec. On the send page, the upload runs
 * through the worker while a 100 ms timer ticks the page. onUploadDone then either opens the
 * addresses page or re-enables retrying. Account and type choices are written to the host's
 * settings once, on done or on destruction, whichever comes first.
 */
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
    // A failed engine query gives 0, so the info page then starts with no type.
    if (TheEngine().GetMorphType(0, &type) != 0) return 0;
    return type;
}

// The length is passed so that the whole string is decoded, not just up to its first zero byte.
QString ToText(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

// The record points at the job's strings and at four zeroed local buffers that UploadAnimation
// fills. A buffer it leaves untouched gives an empty string. The buffers are copied into outputs
// before returning, so nothing points at this stack frame afterwards. job must stay alive for the
// whole call because the record holds its c_str pointers.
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
      m_website(*this, host.settings(), host.keepsPasswords()),
      m_info(*this, host.settings(), FirstMorphType(),
             UploadLayoutName(TheEngine().GetLayoutPath()),
             [this] { return m_website.selectedSite(); }),
      m_send(*this, "DLGUPLOADWIZARD_SEND_"),
      m_urls(*this),
      m_timer(new QTimer(this)),
      m_worker(*this) {
    setWindowTitle(LookupText("DLGUPLOADWIZARD"));
    // The type chosen for the old site is saved before the list is rebuilt for the new one, so
    // each site keeps its own chosen type.
    m_website.siteChanged = [this](int oldSite) {
        m_info.saveType(oldSite);
        m_info.updateTypes();
    };
    addPage(&m_website, WholePage);
    addPage(&m_info, WholePage);
    addPage(&m_send, WholePage);
    addPage(&m_urls, WholePage);
    m_timer->setInterval(kTimerMs);
    // The timer only runs between startUpload and onUploadDone, so tick is called only while an
    // upload is in progress.
    connect(m_timer, &QTimer::timeout, this, [this] { m_send.tick(); });
    start();
}

UploadWizardDialog::~UploadWizardDialog() {
    // The m_settingsSaved flag makes this a no-op when done already saved.
    saveSettings();
}

void UploadWizardDialog::showPage(int step) {
    switch (step) {
        case StepWebsite:
            setHeadings("DLGUPLOADWIZARD_WEBSITE_HEADING", "DLGUPLOADWIZARD_WEBSITE_SUBHEADING");
            m_website.show();
            break;
        case StepInfo:
            setHeadings("DLGUPLOADWIZARD_INFO_HEADING", "DLGUPLOADWIZARD_INFO_SUBHEADING");
            m_info.show();
            // Next stays off while no type is selected; PickUploadType gives 0 when none is
            // enabled.
            nextButton()->setEnabled(m_info.selectedType() != 0);
            break;
        case StepSend:
            setHeadings("DLGUPLOADWIZARD_SEND_HEADING", "DLGUPLOADWIZARD_SEND_SUBHEADING");
            m_send.show();
            nextButton()->setEnabled(false);
            // The size shown is that of the file rendered when leaving the info page.
            m_send.setSize(ReadableFileSize(m_renderedFile));
            refreshPage();
            m_send.sendButton()->setFocus();
            break;
        case StepUrls:
            setHeadings("DLGUPLOADWIZARD_URLS_HEADING", "DLGUPLOADWIZARD_URLS_SUBHEADING");
            backButton()->setEnabled(false);
            m_urls.setTexts(ToText(m_outputs.pageAddress), ToText(m_outputs.fileAddress),
                            ToText(m_outputs.htmlTag), ToText(m_outputs.forumCode));
            m_urls.show();
            setNextFinish(true);
            break;
        default:
            break;
    }
}

void UploadWizardDialog::updatePage(int step) {
    if (step == StepInfo) {
        nextButton()->setEnabled(m_info.selectedType() != 0);
        return;
    }
    if (step != StepSend) return;
    // A press of the send button is recorded by the page and picked up here. Any other update only
    // refreshes the estimate.
    if (m_send.takeSendRequest()) {
        startUpload();
    } else {
        m_send.updateEstimate();
    }
}

void UploadWizardDialog::startUpload() {
    UploadJob job;
    job.site = m_website.selectedSite();
    job.userName = m_website.userName().toStdString();
    job.password = m_website.password().toStdString();
    job.outputType = m_info.selectedType();
    // encodeName turns the path into the local 8-bit file-name encoding that the upload clients
    // open.
    job.file = QFile::encodeName(m_renderedFile).toStdString();
    job.title = m_info.title().toStdString();
    m_send.sendButton()->setEnabled(false);
    m_send.startProgress();
    backButton()->setEnabled(false);
    m_timer->start();
    // outputs is shared by the worker's job and the completion callback, so the buffer stays alive
    // until both have finished. uploader and job are copied by value, so the worker does not read
    // the dialog's members.
    auto outputs = std::make_shared<UploadOutputs>();
    const Uploader uploader = m_uploader;
    const bool started =
        m_worker.start([uploader, job, outputs] { return uploader(job, outputs.get()); },
                       [this, outputs](int result) { onUploadDone(result, *outputs); });
    // If the worker cannot start, the upload ends at once as an error. This restores the send and
    // back buttons just as a failed upload would.
    if (!started) onUploadDone(UploadError, UploadOutputs());
}

void UploadWizardDialog::onUploadDone(int result, const UploadOutputs& outputs) {
    m_timer->stop();
    m_send.stopProgress();
    cancelButton()->setEnabled(true);
    // On success the addresses are kept and Next is enabled. On failure, Send and Back come back
    // so the user can retry or change the choices.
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
    // The result message is shown before the page changes, so on success the addresses page opens
    // after the user closes it.
    if (result == UploadOk) goToPage(StepUrls);
}

void UploadWizardDialog::onOk() {
    switch (currentStep()) {
        case StepWebsite:
            m_website.saveAccount(-1);
            goToPage(StepInfo);
            break;
        case StepInfo: {
            m_info.saveType(-1);
            const bool gallery = m_website.selectedSite() == UploadSiteGallery;
            // Only a render that returns 1 opens the send page. A cancelled codec choice or a
            // failed render keeps the info page.
            if (renderUpload(m_info.selectedType(), gallery) == 1) goToPage(StepSend);
            break;
        }
        case StepSend:
            goToPage(StepUrls);
            break;
        case StepUrls:
            done(Accepted);
            break;
        default:
            break;
    }
}

int UploadWizardDialog::renderUpload(int outputType, bool withThumbnail) {
    // Returns 1 when m_renderedFile holds the requested render, otherwise 0.
    if (outputType == 0) return 0;
    std::string codec;
    if (outputType == ToInt(OutputType::OutputAvi)) {
        codec = m_host.layoutCodec();
        // The compressor chosen here is for this upload only; the layout keeps its settings.
        if (codec.empty() && !m_host.chooseCodec(this, &codec)) return 0;
    }
    // Going back and returning with the same type and codec reuses the file already rendered. For
    // example, a second AVI pass with an unchanged layout codec skips rendering.
    if (outputType == m_renderedType && codec == m_renderedCodec) return 1;
    if (m_host.renderTemporary(this, outputType, codec, &m_renderedFile) != 1) {
        // Clearing the cached type makes the next attempt render again instead of trusting a
        // failed file.
        m_renderedType = 0;
        return 0;
    }
    // The thumbnail is written next to the render, at its path with ".thm" added.
    if (withThumbnail && !m_host.makeThumbnail(this, m_renderedFile + QStringLiteral(".thm"))) {
        m_renderedType = 0;
        return 0;
    }
    m_renderedType = outputType;
    m_renderedCodec = codec;
    return 1;
}

void UploadWizardDialog::done(int result) {
    // Closing is refused while the worker runs, so the dialog stays open until the upload reports
    // back.
    if (workerRunning()) return;
    saveSettings();
    WizardDialog::done(result);
}

void UploadWizardDialog::saveSettings() {
    if (m_settingsSaved) return;
    m_settingsSaved = true;
    m_website.saveAccount(-1);
    m_info.saveType(-1);
    AppSettings& settings = m_host.settings();
    // Once the account has been saved, the name and password of each site whose remember flag is 0
    // are cleared from the settings.
    for (size_t site = 0; site < AppSettings::UploadSiteCount; ++site) {
        if (settings.uploadRememberPassword[site] == 0) {
            settings.uploadUserName[site].clear();
            settings.uploadPassword[site].clear();
        }
    }
}
