#include "app/application.h"

#include <exception>

#include "app/ui_services.h"
#include "list/exception.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Pelmora");
    setApplicationDisplayName("Pelmora");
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
