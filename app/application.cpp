/*
 * Guards the editor's start and its event loop against failures. The two argument checks read only
 * the command line and the environment, so they work before an application object exists.
 * CPlatformStartGuard diverts Qt's messages for as long as it lives, turning a fatal one into a
 * line on stderr and exit status 1. After that, each event passes through notify(), which hands an
 * escaped exception to ReportException() for the error box.
 */
#include "app/application.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/ui_services.h"
#include "list/exception.h"
#include "list/program_version.h"
#include "list/work_cancel.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Pelmora");
    // Qt appends a display name to every window title that does not end with it ("... — Pelmora");
    // the captions are the program's own, so the display name is empty.
    setApplicationDisplayName(QString());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // Stays false when the handler throws, so Qt sees the event as not handled.
    bool handled = false;
    ReportingExceptions([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

// `error` must hold an exception, since rethrowing a null pointer is undefined. Rethrowing is the
// way to get back to the thrown type.
void ReportException(std::exception_ptr error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const CWorkCancelled&) {
        return;
    } catch (CException* e) {
        // The text is copied out before the exception object is deleted.
        text = QString::fromStdString(e->text());
        delete e;
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    Ui().error(text);
}

namespace {

constexpr const char* UsageText =
    "Usage: pelmora [ARCHIVE]\n"
    "The Pelmora editor for texture archives (.plq): opens its main window, and ARCHIVE in it when given.\n"
    "\n"
    "  -h, --help   print this text and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "Qt's own options are taken too (-platform NAME, -style NAME, ...). The editor needs a display;\n"
    "plq does the same archive work from scripts without one. See pelmora(1) and plq(1).\n";

// A variable that is set but empty counts as not set.
bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Qt's message handler is a plain function without user data, so the handler to pass messages on
// to is kept in a static here.
QtMessageHandler& PreviousHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

void EndOnFatalMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        if (QtMessageHandler previous = PreviousHandler()) previous(type, context, text);
        return;
    }
    // What chose the display and the platform, so that the line says which one failed.
    std::string chosen;
    // With DISPLAY=:7 and QT_QPA_PLATFORM=xcb this builds " (DISPLAY=:7, QT_QPA_PLATFORM=xcb)";
    // with none set it stays empty.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (Set(variable)) chosen += std::string(chosen.empty() ? " (" : ", ") + variable + "=" + std::getenv(variable);
    if (!chosen.empty()) chosen += ")";
    const QString firstLine = text.section('\n', 0, 0);
    std::fprintf(stderr, "pelmora: the display could not be opened%s: %s\n", chosen.c_str(),
                 firstLine.toLocal8Bit().constData());
    // _Exit need not flush the streams, so it is done by hand.
    std::fflush(stderr);
    // Qt aborts once this returns; the program has nothing to clean up yet.
    std::_Exit(1);
}

}  // namespace

std::optional<int> AnswerInformationOption(int argc, char** argv, std::ostream& out) {
    // The first match wins: "--help --version" prints only the usage text.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            out << "pelmora " << ProgramVersion() << "\n";
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            out << UsageText;
            return 0;
        }
    }
    return std::nullopt;
}

std::string MissingDisplayProblem(int argc, char** argv) {
    if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return {};
    // Qt takes its options with one dash or two.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return {};
    return "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): the editor needs a graphical session; "
           "plq does the archive work without one";
}

// Guards must not nest: an inner one would record EndOnFatalMessage as its own predecessor, and a
// non-fatal message would then call itself without end.
CPlatformStartGuard::CPlatformStartGuard() {
    previous_ = qInstallMessageHandler(EndOnFatalMessage);
    PreviousHandler() = previous_;
}

CPlatformStartGuard::~CPlatformStartGuard() {
    // The handler is replaced before the slot is cleared, so EndOnFatalMessage is no longer
    // installed when its predecessor is forgotten.
    qInstallMessageHandler(previous_);
    PreviousHandler() = nullptr;
}
