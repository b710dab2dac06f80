#include "app/application.h"

#include <exception>

#include "app/ui_services.h"
#include "list/exception.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Pelmora");
    // Qt appends a display name to every window title that does not end with it ("... — Pelmora");
    // the captions are the program's own, so the display name is empty.
    setApplicationDisplayName(QString());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    ReportingExceptions([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void ReportException(std::exception_ptr error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (CException* e) {
        text = QString::fromStdString(e->text());
        delete e;
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    Ui().error(text);
}
