/*
 * Lets the user pick what happens on startup, which layout type a new layout gets, and beginner
 * mode. The constructor fills both combo boxes from the passed choices and reads beginner mode
 * from the engine. Toggling the box rebuilds the layout list. Accept stores both selections and
 * writes beginner mode to the engine, and RunPreferencesDialog copies the selections back only
 * when the dialog was accepted.
 */
#include "dialogs/preferences/preferences_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/bridge/engine_facade.h"
#include "ui/settings/app_settings.h"
#include "ui/text/text_helpers.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/ok_cancel_buttons.h"

PreferencesDialog::PreferencesDialog(int onStartup, int newLayout, QWidget* parent)
    : QDialog(parent), m_onStartup(onStartup), m_newLayout(newLayout) {
    setObjectName(QStringLiteral("CPreferencesDlg"));
    setWindowTitle(LookupText("DLGPREFERENCES"));

    m_startup = new QComboBox(this);
    auto* startupLabel = new QLabel(LookupText("DLGPREFERENCES_STARTUP"), this);
    startupLabel->setBuddy(m_startup);
    m_layout = new QComboBox(this);
    auto* layoutLabel = new QLabel(LookupText("DLGPREFERENCES_LAYOUT"), this);
    layoutLabel->setBuddy(m_layout);
    m_beginner = new QCheckBox(LookupText("DLGPREFERENCES_BEGINNER"), this);
    const auto [buttons, ok, cancel] = MakeOkCancelButtons(this);
    auto* form = new QFormLayout;
    form->addRow(startupLabel, m_startup);
    form->addRow(layoutLabel, m_layout);
    form->addRow(m_beginner);
    auto* column = new QVBoxLayout(this);
    // Fixed size: the dialog takes its layout's size and cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addLayout(form);
    column->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    AddLocalizedComboItem(m_startup, "DLGPREFERENCES_STARTUP_WIZARD", StartupLayoutWizard);
    AddLocalizedComboItem(m_startup, "DLGPREFERENCES_STARTUP_LAYOUT", StartupNewLayout);
    AddLocalizedComboItem(m_startup, "DLGPREFERENCES_STARTUP_NOTHING", StartupNothing);
    SelectComboItemByData(m_startup, m_onStartup);
    m_beginner->setChecked(TheEngine().GetBeginnerMode() != 0);
    fillLayoutList(m_newLayout);
    // Connected after the initial setChecked and fill, so the list is built once at start. Each
    // later toggle rebuilds it and reselects the type chosen before.
    connect(m_beginner, &QCheckBox::toggled, this,
            [this] { fillLayoutList(GetComboSelectionData(m_layout)); });
}

void PreferencesDialog::fillLayoutList(int selectType) {
    // Cleared first so a rebuild does not add a second copy of each item.
    m_layout->clear();
    AddLocalizedComboItem(m_layout, "DLGPREFERENCES_LAYOUT_MORPH", MorphTypeMorph);
    AddLocalizedComboItem(m_layout, "DLGPREFERENCES_LAYOUT_WARP", MorphTypeWarp);
    AddLocalizedComboItem(m_layout, "DLGPREFERENCES_LAYOUT_COMPOSITE", MorphTypeComposite);
    // Beginner mode offers no empty layout.
    if (!m_beginner->isChecked())
        AddLocalizedComboItem(m_layout, "DLGPREFERENCES_LAYOUT_EMPTY", EmptyLayoutType);
    SelectComboItemByData(m_layout, selectType);
}

void PreferencesDialog::accept() {
    m_onStartup = GetComboSelectionData(m_startup);
    m_newLayout = GetComboSelectionData(m_layout);
    // Beginner mode reaches the engine only here, so Cancel leaves it untouched; the two
    // selections stay in the dialog for the caller.
    TheEngine().SetBeginnerMode(m_beginner->isChecked() ? 1 : 0);
    QDialog::accept();
}

bool RunPreferencesDialog(QWidget* parent, int* onStartup, int* newLayout) {
    // The pointers carry the current choices in and, only after OK, the new ones out.
    PreferencesDialog dialog(*onStartup, *newLayout, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    *onStartup = dialog.onStartup();
    *newLayout = dialog.newLayout();
    return true;
}

#include "moc_preferences_dialog.cpp"
