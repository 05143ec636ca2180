#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <functional>

#include "dialogs/upload_wizard/upload_choices.h"

struct AppSettings;
class WizardDialog;
class QCheckBox;
class QLabel;
class QRadioButton;

// Step 0: the site and its account.
class UploadWizardWebsitePage : public QWidget {
    Q_OBJECT

public:
    // keepsPasswords: whether a keyring keeps passwords between runs (the page says when not).
    UploadWizardWebsitePage(WizardDialog& wizard, AppSettings& settings, bool keepsPasswords);

    int selectedSite() const;
    int currentSite() const { return m_site; }
    // Stores the account shown into the site's settings (-1: the selected site), and the site as
    // the one chosen last.
    void saveAccount(int site);
    void loadAccount();
    void onAnonymous();
    // The user name and password to send: empty when uploading anonymously.
    QString userName() const;
    QString password() const;

    QRadioButton* siteButton(int site) const { return m_sites[site]; }
    QCheckBox* anonymousBox() const { return m_anonymous; }
    QCheckBox* rememberBox() const { return m_remember; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLabel* signUpLink() const { return m_link; }
    QLabel* keyringNote() const { return m_keyringNote; }

    // After the site changed (the Info page re-labels its types).
    std::function<void(int oldSite)> siteChanged;

private:
    void onSiteClicked();

    AppSettings& m_settings;
    int m_site = 0;
    QRadioButton* m_sites[3];
    QCheckBox* m_anonymous;
    QLabel* m_userLabel;
    QLineEdit* m_user;
    QLabel* m_passwordLabel;
    QLineEdit* m_password;
    QCheckBox* m_remember;
    QLabel* m_keyringNote;
    QLabel* m_link;
};

// Step 1: the file type and the title.
class UploadWizardInfoPage : public QWidget {
    Q_OBJECT

public:
    // firstMorphType: the type of the layout's first morph (3 a photo mix); layoutName: the name
    // the title starts with.
    UploadWizardInfoPage(WizardDialog& wizard, AppSettings& settings, int firstMorphType,
                         const QString& layoutName, std::function<int()> selectedSite);

    // The type of the set button; 0 when none is set.
    int selectedType() const;
    void saveType(int site);
    void updateTypes();
    QString title() const { return m_title->text(); }

    // The button of an output type (1, 4, 5, 7 or 6).
    QRadioButton* typeButton(int outputType) const;
    QLabel* typeNote() const { return m_note; }
    QLineEdit* titleEdit() const { return m_title; }

private:
    AppSettings& m_settings;
    int m_morphType;
    std::function<int()> m_selectedSite;
    QRadioButton* m_types[UploadTypeCount];  // in UploadTypeOrder
    QLabel* m_note;
    QLineEdit* m_title;
};

// Step 3: the links to share; a click into a box copies its text.
class UploadWizardUrlsPage : public QWidget {
    Q_OBJECT

public:
    explicit UploadWizardUrlsPage(WizardDialog& wizard);

    void setTexts(const QString& page, const QString& file, const QString& html,
                  const QString& forum);
    QLabel* pageLink() const { return m_link; }
    QLineEdit* box(int index) const { return m_boxes[index]; }
    // The page address opens in the browser only when it is an http or https address.
    void openPageAddress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void onBoxFocus(QLineEdit* box);

    QLabel* m_link;
    QString m_pageAddress;
    QLineEdit* m_boxes[4];
};

// The layout's name for the title: its file name without folders and extension; the
// program's title for an untitled layout.
QString UploadLayoutName(const std::string& layoutPath);
