#include "dialogs/wizard/sharing_wizard_host.h"

#include <QFile>

#include "sharing/requests/submission_checks.h"

bool IsOverSubmissionLimit(long long size) {
    return size > SubmissionSizeLimit;
}

long long ReadableFileSize(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return 0;
    return file.size();
}
