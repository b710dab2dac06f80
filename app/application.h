#pragma once
// The editor's application object: every event goes through notify(), so an exception that a
// command lets escape is shown in the error box there and the program goes on.
#include <QApplication>
#include <optional>
#include <ostream>
#include <string>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs `body` and shows whatever it throws in the error box: a CException (thrown by pointer,
// deleted here) or a std::exception with its message, anything else with an empty message.
// A cancelled long command (CWorkCancelled) is no error: the status bar has said so, nothing is
// shown. True when nothing was thrown.
template <class F>
bool ReportingExceptions(F&& body);
void ReportException(std::exception_ptr error);

template <class F>
bool ReportingExceptions(F&& body) {
    try {
        body();
        return true;
    } catch (...) {
        ReportException(std::current_exception());
        return false;
    }
}

// What the program answers before the toolkit starts, so that neither needs a display:
// --help and --version (also -h) print to `out` and give the exit status 0; null when the
// arguments ask for neither.
std::optional<int> AnswerInformationOption(int argc, char** argv, std::ostream& out);
// Why Qt's platform plugin would find no display: empty when DISPLAY or WAYLAND_DISPLAY names
// one, or QT_QPA_PLATFORM or a -platform argument chooses the platform.
std::string MissingDisplayProblem(int argc, char** argv);
// While the application object is made: Qt ends a program whose platform plugin cannot start
// (DISPLAY naming a display that is not there) with an abort; this says why on stderr and ends
// it with status 1 instead. The guard's end hands Qt's messages back to the handler before it.
class CPlatformStartGuard {
public:
    CPlatformStartGuard();
    ~CPlatformStartGuard();
    CPlatformStartGuard(const CPlatformStartGuard&) = delete;
    CPlatformStartGuard& operator=(const CPlatformStartGuard&) = delete;

private:
    QtMessageHandler previous_;
};
