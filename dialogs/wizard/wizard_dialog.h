#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <vector>

#include "ui/widgets/dialog_units.h"

class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The frame every wizard stands on: a white header band with a bold heading, a subheading and
// the application icon, the Back, Next and Cancel buttons, the pages and the history of the
// steps entered. A concrete wizard creates its pages, numbers its steps as it likes and fills in
// showPage and updatePage; Next (also Enter) runs its onOk.
class WizardDialog : public QDialog {
    Q_OBJECT

public:
    explicit WizardDialog(QWidget* parent = nullptr);
    ~WizardDialog() override;

    // Where a page stands in the page area below the header: across it, or in one half.
    enum PagePlace { WholePage, LeftHalfPage, RightHalfPage };
    // Makes the page a child of the wizard, replaces the language keys in its texts and puts it
    // in its place; the page area is as large as the largest page asks.
    void addPage(QWidget* page, PagePlace place);
    // Puts the buttons after every page control in the tab order and enters step 0.
    void start();
    // Enters a step: appends it to the history, hides every page, resets the buttons (Back shown
    // from the second entry on, Next captioned "Next" with the focus) and lets showPage show it.
    void goToPage(int step);
    // Re-checks the current step (pages call it when something on them changed).
    void refreshPage();
    // Back: leaves the current step for the one entered before it.
    void onBack();

    int currentStep() const { return m_currentStep; }
    const std::vector<int>& history() const { return m_history; }
    const std::vector<QWidget*>& pages() const { return m_pages; }

    QPushButton* backButton() const { return m_back; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* headingLabel() const { return m_heading; }
    QLabel* subheadingLabel() const { return m_subheading; }

    // The heading and subheading from their language keys.
    void setHeadings(const char* headingKey, const char* subheadingKey);
    // Next's caption: "Next" or "Finish".
    void setNextFinish(bool finish);

    // While a worker runs, the wizard cannot be left at once: Cancel, Escape and the close
    // button cancel the worker's requests instead (the worker then closes the wizard), and
    // ending the dialog otherwise is refused.
    void setWorkerRunning(bool running);
    bool workerRunning() const { return m_workerRunning; }
    // Set by a cancel while the worker ran; the worker's requests watch the flag.
    const std::atomic<bool>& workerCancel() const { return m_workerCancel; }
    bool workerCancelled() const { return m_workerCancel; }

    const DialogUnits& units() const { return m_units; }

    void done(int result) override;
    void reject() override;

protected:
    // Show the step's pages and set the headings (and, where needed, the Next caption).
    virtual void showPage(int step);
    // Re-check the step: Next caption, enabling, what a page changed.
    virtual void updatePage(int step);
    // The Next button and Enter; ends the dialog with OK unless a wizard decides otherwise.
    virtual void onOk();

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DialogUnits m_units;
    int m_currentStep = -1;
    std::vector<int> m_history;
    std::vector<QWidget*> m_pages;
    QWidget* m_header = nullptr;
    QGridLayout* m_pageGrid = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_subheading = nullptr;
    QLabel* m_icon = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_workerRunning = false;
    std::atomic<bool> m_workerCancel{false};
};

// A page that shows one block of read-only text (296 by 144 dialog units).
class WizardTextPage : public QWidget {
    Q_OBJECT

public:
    explicit WizardTextPage(QWidget* parent = nullptr);
    void setText(const QString& text);
    QPlainTextEdit* edit() const { return m_edit; }

private:
    QPlainTextEdit* m_edit;
};

// The least size of the page area and of a half-width page, in dialog units.
constexpr int WizardPageWidth = 296;
constexpr int WizardPageHeight = 144;
constexpr int WizardHalfPageWidth = 144;
