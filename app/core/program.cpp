#include "app/core/program.h"

#include <unistd.h>

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/core/command_line.h"
#include "app/core/main_app.h"
#include "app/core/malloc_arenas.h"
#include "app/core/open_descriptors.h"
#include "app/frame/main_frame.h"
#include "ui/services/held_keys.h"
#include "ui/services/qt_helper_threads.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Qt ends the process with its own fatal message when no display can be reached; say plainly
// what is missing before it tries. Empty when a display looks reachable.
std::string MissingDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0') {
        const std::string name(platform);
        if (name.rfind("xcb", 0) != 0 && name.rfind("wayland", 0) != 0) return {};
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0') return {};
    const char* x11 = std::getenv("DISPLAY");
    if (x11 == nullptr || *x11 == '\0')
        return "no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    // A local X display ":N" listens on its socket file; remote displays are left to Qt.
    const std::string display(x11);
    if (display[0] == ':') {
        const std::string number = display.substr(1, display.find('.') - 1);
        const std::string socket = "/tmp/.X11-unix/X" + number;
        if (!number.empty() && access(socket.c_str(), F_OK) != 0)
            return "the display " + display + " cannot be reached (no X server listens on it)";
    }
    return {};
}

}  // namespace

int RunTavrolin(int argc, char* argv[], const ProgramStarted& started) {
    if (const std::string missing = MissingDisplay(); !missing.empty()) {
        std::fprintf(stderr, "Tavrolin needs a graphical desktop, but %s.\n", missing.c_str());
        return 1;
    }
    // The encoders' chatter (including the compressor list probing sizes an encoder refuses)
    // means nothing to a user; a failed render says so in its own message.
    av_log_set_level(AV_LOG_FATAL);
    ShareMallocArenasUnderAddressLimit();
    // Before the display's connection and any thread: a render's files, the window and the
    // starts that hand over share this room.
    RaiseDescriptorLimit();
    QApplication application(argc, argv);
    // A key still down as a window shows (one a driving program left pressed, repeating) answers
    // none of its questions before they are read.
    HeldKeyFilter heldKeys;
    application.installEventFilter(&heldKeys);
    // Before pictures take the memory that these threads need.
    StartQtHelperThreads();
    // Qt applies the user's locale; the engine and the text helpers write "." decimals.
    std::setlocale(LC_NUMERIC, "C");
    // Before anything changes the current folder. The arguments as the system gave them (Qt has
    // taken its own out of argv): arguments() decodes them as UTF-8, which loses a name in
    // another encoding.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) arguments << QByteArray(argv[i]);
    const auto commandLine = NormalizeCommandLine(arguments, CurrentFolderBytes());

    MainApp mainApp;
    if (!mainApp.initInstance(commandLine)) return mainApp.exitInstance(0);
    if (started) started(mainApp.frame());
    const int code = application.exec();
    return mainApp.exitInstance(code);
}
