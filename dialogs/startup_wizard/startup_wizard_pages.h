#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "dialogs/startup_wizard/picture_thumbnail.h"

class WizardDialog;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

// The choices of the start page, by their control ids.
enum StartupChoice : int {
    StartupChoiceMorph = 1141,
    StartupChoiceSeries = 1142,
    StartupChoiceWarp = 1143,
    StartupChoiceComposite = 1144,
    StartupChoiceLoadLayout = 1145,
    StartupChoiceLoadSample = 1146,
    StartupChoiceNewLayout = 1147,
    StartupChoiceNothing = 1148,
};

// The start page: what to do, whether the wizard opens at start and beginner mode.
class StartupWizardStartPage : public QWidget {
    Q_OBJECT

public:
    explicit StartupWizardStartPage(WizardDialog& wizard);

    // The checked choice; 0 when none is.
    int choice() const;
    QRadioButton* choiceButton(int id) const;
    QCheckBox* showWizardBox() const { return m_showWizard; }
    QCheckBox* beginnerBox() const { return m_beginner; }
    // While beginner mode is ticked the series choice is disabled (and, when it was selected,
    // the nearest enabled choice above it takes its place).
    void applyBeginnerRule();

private:
    WizardDialog& m_wizard;
    std::vector<QRadioButton*> m_choices;  // 1141..1148
    QCheckBox* m_showWizard;
    QCheckBox* m_beginner;
};

// A page that loads one picture and shows it.
class StartupWizardLoadPicturePage : public QWidget {
    Q_OBJECT

public:
    // The load button's text key: two pages side by side need buttons of their own mnemonics.
    explicit StartupWizardLoadPicturePage(WizardDialog& wizard,
                                          const char* loadKey = "DLGSTARTUPWIZARD_LOADPIC_LOADPIC");
    ~StartupWizardLoadPicturePage() override;

    // The load button: asks for a file, loads it and shows it (a message on failure).
    void onLoadPicture();
    // Loads the file as the button does once a file was chosen; true when it loaded.
    bool loadPicture(const QString& path);

    const QString& path() const { return m_path; }
    // The damaged files this page has warned of, so that the layout's load does not again.
    const QStringList& warnedFiles() const { return m_warnedFiles; }
    bool newPicture() const { return m_newPicture; }
    void clearNewPicture() { m_newPicture = false; }
    // Hands the loaded picture over (the series page gives its pictures to the list).
    LoadedPicture takeBitmap();
    PictureThumbnail* thumbnail() const { return m_thumbnail; }
    QPushButton* loadButton() const { return m_load; }

private:
    WizardDialog& m_wizard;
    const char* m_loadKey;
    QPushButton* m_load;
    PictureThumbnail* m_thumbnail;
    QString m_path;
    LoadedPicture m_bitmap;
    QStringList m_warnedFiles;
    bool m_newPicture = false;
};

// The ordered pictures of a series; each entry owns its picture.
class StartupWizardPictureListPage : public QWidget {
    Q_OBJECT

public:
    explicit StartupWizardPictureListPage(WizardDialog& wizard);
    ~StartupWizardPictureListPage() override;

    struct Entry {
        QString path;
        LoadedPicture bitmap;
    };

    // Appends an entry showing the file name and selects it.
    void append(const QString& path, LoadedPicture bitmap);
    void onRemove();
    void onMoveUp();
    void onMoveDown();

    int count() const { return static_cast<int>(m_entries.size()); }
    // The selected row, -1 for none.
    int selected() const;
    const Entry& entry(int row) const { return m_entries[static_cast<size_t>(row)]; }
    std::vector<QString> paths() const;
    QListWidget* list() const { return m_list; }
    QToolButton* removeButton() const { return m_remove; }

    // Called with an entry's picture just before the entry is freed, so that nothing still
    // shows it.
    std::function<void(FIBITMAP*)> beforeFree;

private:
    void swap(int row, int other);

    WizardDialog& m_wizard;
    QToolButton* m_remove;
    QToolButton* m_up;
    QToolButton* m_down;
    QListWidget* m_list;
    std::vector<Entry> m_entries;
};

// The file name shown for a path: the part after the last '/', whole (a backslash is part of a
// name), as written.
QString SeriesEntryName(const QString& path);
