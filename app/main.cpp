// The editor's entry: the application, the main window and its secondary windows, the loop.
#include <QMetaObject>
#include <csignal>
#include <iostream>
#include <optional>

#include "app/application.h"
#include "app/main_window.h"
#include "app/ui_services.h"
#include "document/recovery.h"
#include "list/heap_tuning.h"
#include "list/messages.h"

int main(int argc, char** argv) {
    TuneHeap();
    if (const std::optional<int> status = AnswerInformationOption(argc, argv, std::cout)) return *status;
    if (const std::string problem = MissingDisplayProblem(argc, argv); !problem.empty()) {
        std::cerr << "pelmora: " << problem << "\n";
        return 1;
    }
    // A save beyond the file size limit fails with an error the save reports, instead of ending
    // the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The faces decode while the toolkit and the windows start.
    std::unique_ptr<SCommandLineOpen> open = StartCommandLineOpen(argc, argv);
    std::optional<CPlatformStartGuard> platformStart(std::in_place);
    TApplication app(argc, argv);
    platformStart.reset();
    // The core's messages (codec faults, also from the load's worker threads) become message
    // boxes on the user-interface thread.
    SetMessageSink([&app](const SMessage& m) {
        QMetaObject::invokeMethod(&app, [m] {
            Ui().message(QString::fromStdString(m.caption), QString::fromLocal8Bit(m.text.c_str()));
        }, Qt::QueuedConnection);
    });
    std::vector<std::string> arguments(argv + 1, argv + argc);
    TForm1 window(argv[0], arguments, nullptr, std::move(open));
    // Every edit is written away as it is made, so that a killed editor loses nothing.
    EnableRecovery(window.doc());
    window.show();
    const int status = app.exec();
    SetMessageSink({});
    DisableRecovery(window.doc());
    return status;
}
