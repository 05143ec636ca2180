#pragma once

#include <Qt>

class QDialogButtonBox;
class QPushButton;
class QWidget;

// The OK and Cancel buttons of a dialog in their box, OK the default. The dialog connects them:
// some accept at once, others check their fields first.
struct OkCancelButtons {
    QDialogButtonBox* box;
    QPushButton* ok;
    QPushButton* cancel;
};
OkCancelButtons MakeOkCancelButtons(QWidget* parent, Qt::Orientation orientation = Qt::Horizontal);
