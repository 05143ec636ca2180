/*
 * Links help panes to the main frame. FrameHelpHost passes a view's requests on to its MainFrame.
 * InstallHelpPanes registers a factory for each help pane, which finds the frame above the parent
 * and builds a HelpView for that pane's page.
 */
#include "app/help/frame_help_host.h"

#include "app/frame/main_frame.h"
#include "app/panes/pane_content.h"
#include "app/workspace/window_rules.h"
#include "ui/commands/command_ids.h"

void FrameHelpHost::sendHelpCommand(int id) {
    // These three open their panes in the frame; other ids, such as forums or gallery, go as
    // ordinary commands.
    if (id == ID_HELP_HELP || id == ID_HELP_TUTORIAL || id == ID_HELP_FAQ) {
        m_frame.showHelpPane(id);
        return;
    }
    m_frame.sendCommand(id);
}

bool FrameHelpHost::openSampleLayout(const QString& path) {
    // If the frame won't give up its current layout, nothing opens.
    if (!m_frame.acquireLayout()) return false;
    m_frame.openLayoutFile(path);
    return true;
}

bool FrameHelpHost::showTutorialAtStart() const {
    return m_frame.settingsView().showTutorial != 0;
}

void FrameHelpHost::setShowTutorialAtStart(bool show) {
    m_frame.settings().showTutorial = show ? 1 : 0;
    m_frame.settingsChanged();
}

namespace {

MainFrame* FrameOf(QWidget* widget) {
    for (QObject* o = widget; o != nullptr; o = o->parent()) {
        if (auto* frame = qobject_cast<MainFrame*>(o)) return frame;
    }
    return nullptr;
}

}  // namespace

void InstallHelpPanes() {
    const struct {
        int paneId;
        const char* page;
    } pages[] = {
        {TutorialPaneId, "tutorial.html"}, {FaqPaneId, "faq.html"}, {HelpPaneId, "help.html"}};
    for (const auto& page : pages) {
        const QString name = QString::fromLatin1(page.page);
        SetPaneContentFactory(page.paneId, [name](int, QWidget* parent) -> QWidget* {
            MainFrame* frame = FrameOf(parent);
            // No view is made for a parent that sits outside any MainFrame.
            if (frame == nullptr) return nullptr;
            // Folders and host are read again for each pane built.
            const HelpLinkClassifier classifier(HelpFolder(), SamplesFolder(), GalleryHost());
            return new HelpView(name, HelpFolder(), classifier,
                                std::make_shared<FrameHelpHost>(*frame), parent);
        });
    }
}
