/*
 * Checks sizes against the submission limit and measures files, answering 0 when a file can't be
 * read.
 */
#include "dialogs/wizard/sharing_wizard_host.h"

#include <QFile>

#include "sharing/requests/submission_checks.h"
#include "ui/services/reading_file.h"

bool IsOverSubmissionLimit(long long size) {
    // The comparison is strict, so a size exactly at the limit passes.
    return size > SubmissionSizeLimit;
}

long long ReadableFileSize(const QString& path) {
    QFile file;
    if (path.isEmpty() || !OpenFileToRead(file, path)) return 0;
    return file.size();
}
