#include <algorithm>
#include <iostream>

#include "document/document.h"
#include "cli/plq.h"
#include "list/exception.h"
#include "list/messages.h"
#include "list/program_version.h"

int RunPlq(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
    CDocument document;
    // Codec and reader messages of the core become warnings on stderr.
    SetMessageSink([&err](const SMessage& m) { err << "plq: " << m.caption << ": " << m.text << "\n"; });
    SPlqRun io{out, err, document};
    io.terminal = terminal;

    CLI::App app{"plq: work on Pelmora texture archives (.plq)", "plq"};
    app.require_subcommand(1);
    // Given before or after the command's own arguments alike.
    app.add_flag("-q,--quiet", io.quiet, "no progress line on stderr (shown only when stderr is a terminal)");
    app.fallthrough();
    app.set_version_flag("--version", std::string("plq ") + ProgramVersion(), "print plq's version and exit");
    AddInspectCommands(app, io);
    AddEditCommands(app, io);
    AddImageCommands(app, io);
    AddPictureCommands(app, io);

    // CLI11 parses the arguments in reverse order from a vector.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    int status = 0;
    try {
        app.parse(reversed);
        status = io.status;
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            app.exit(e, out, err);  // --help of the tool or of one command
        } else {
            err << "plq: " << e.what() << "\n";
            status = 2;
        }
    } catch (const PlqError& e) {
        err << "plq: " << e.what() << "\n";
        status = 2;
    } catch (CException* e) {
        err << "plq: " << e->describe() << "\n";
        delete e;
        status = 2;
    } catch (const std::exception& e) {
        err << "plq: " << e.what() << "\n";
        status = 2;
    }
    SetMessageSink({});
    return status;
}
