#include "ui/text/picture_messages.h"

#include "ui/text/text_helpers.h"

QString DamagedPictureWarning(const QString& path, const QString& reason) {
    return LookupText("WARN_PICTURE_DAMAGED1") + path + LookupText("WARN_PICTURE_DAMAGED2") +
           LookupText("ERR_PICTURE_LOADFAIL_REASON") + reason;
}
