// Program entry: the application, the main window (whose creation runs the
// start-up) and the event loop. Without a display the window cannot be
// created, and the program says so and ends instead of aborting.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "host.h"
#include "window.h"

namespace veska {

namespace {

QtMessageHandler previous_message_handler = nullptr;
bool window_created = false;

// Message boxes are the program's only channel: Qt's own debug output and
// warnings are not logged. Qt reports a platform it cannot open (no X
// server, no Wayland compositor) as a fatal message while the application
// starts, and that is the window that cannot be created.
void message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) return;
    if (!window_created) {
        std::fputs("Window Creation Failed\n", stderr);
        std::_Exit(1);
    }
    if (previous_message_handler != nullptr) {
        previous_message_handler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
    std::abort();
}

}  // namespace

}  // namespace veska

using namespace veska;

int main(int argc, char** argv) {
    previous_message_handler = qInstallMessageHandler(message_handler);
    // The command line is not used: Qt sees the program name only.
    int qt_argc = 1;
    char* qt_argv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(qt_argc, qt_argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("veska"));
    MainWindow window;
    window_created = true;
    window.show();
    int status = application.exec();
    // A fatal message ended the program: status 1.
    return host_exit_status != 0 ? host_exit_status : status;
}
