/*
 * Builds an OK and Cancel pair owned by the parent and puts them in a button box with accept and
 * reject roles, so the box's accepted and rejected signals fire from them.
 */
#include "ui/widgets/ok_cancel_buttons.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include "ui/text/text_helpers.h"

OkCancelButtons MakeOkCancelButtons(QWidget* parent, Qt::Orientation orientation) {
    OkCancelButtons buttons;
    buttons.ok = new QPushButton(LookupText("DLG_OK"), parent);
    buttons.ok->setDefault(true);
    buttons.cancel = new QPushButton(LookupText("DLG_CANCEL"), parent);
    buttons.box = new QDialogButtonBox(orientation, parent);
    buttons.box->addButton(buttons.ok, QDialogButtonBox::AcceptRole);
    buttons.box->addButton(buttons.cancel, QDialogButtonBox::RejectRole);
    return buttons;
}
