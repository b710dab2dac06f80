#pragma once
// The editor's application object: every event goes through notify(), so an exception that a
// command lets escape is shown in the error box there and the program goes on.
#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs `body` and shows whatever it throws in the error box: a CException (thrown by pointer,
// deleted here) or a std::exception with its message, anything else with an empty message.
// True when nothing was thrown.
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
