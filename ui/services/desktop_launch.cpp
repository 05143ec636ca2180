#include "ui/services/desktop_launch.h"

#include <QDesktopServices>
#include <QObject>
#include <QProcess>
#include <QUrl>
#include <optional>
#include <utility>

namespace {

// The exit statuses xdg-open gives when it opened nothing.
constexpr int NoMethodAvailable = 3;
constexpr int OperationFailed = 4;

// The parent of the launches still running. Never destroyed: a QProcess that is destroyed kills
// its process, and xdg-open may be running the viewer the user is looking at.
QObject& RunningLaunches() {
    static QObject* const launches = new QObject;
    return *launches;
}

}  // namespace

bool LaunchWithDesktop(const QString& url, DesktopLaunchEnded ended) {
    auto* process = new QProcess(&RunningLaunches());
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({url});
    process->setStandardInputFile(QProcess::nullDevice());
    // Its output goes where it went before; a pipe of ours would end with the program and could
    // take a viewer that writes to it along.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process,
                     [process, ended](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (!ended) return;
                         std::optional<DesktopRefusal> refusal;
                         if (status == QProcess::NormalExit && exitCode == NoMethodAvailable)
                             refusal = DesktopRefusal::NoProgram;
                         if (status == QProcess::NormalExit && exitCode == OperationFailed)
                             refusal = DesktopRefusal::ProgramFailed;
                         ended(refusal);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, url, ended](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         process->deleteLater();
                         QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
                         if (ended) ended(std::nullopt);
                     });
    process->start();
    return true;
}
