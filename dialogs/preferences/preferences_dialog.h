#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;

// "Preferences": what the program does when it starts, which kind of layout a new layout is,
// and beginner mode. OK stores the start-up action and new-layout type in the given values and
// beginner mode in the engine; Cancel changes nothing.
class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    // onStartup: a StartupAction; newLayout: a MorphType (a composite is a photo mix), or
    // EmptyLayoutType.
    PreferencesDialog(int onStartup, int newLayout, QWidget* parent = nullptr);

    int onStartup() const { return m_onStartup; }
    int newLayout() const { return m_newLayout; }
    QComboBox* startupList() const { return m_startup; }
    QComboBox* layoutList() const { return m_layout; }
    QCheckBox* beginnerBox() const { return m_beginner; }

    void accept() override;

private:
    void fillLayoutList(int selectType);

    int m_onStartup;
    int m_newLayout;
    QComboBox* m_startup = nullptr;
    QComboBox* m_layout = nullptr;
    QCheckBox* m_beginner = nullptr;
};

// Runs the dialog on the main frame's values; true on OK, with the values updated.
bool RunPreferencesDialog(QWidget* parent, int* onStartup, int* newLayout);
