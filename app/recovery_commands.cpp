// Unsaved edits that a killed editor left: the question at start, the lock that tells other
// editors which archive this one has open, and the journal's write failure in the status bar.
// The journal itself is the core's (document/recovery.h); this only asks and shows.
#include <QStatusBar>
#include <QTimer>

#include "app/main_window.h"
#include "app/views.h"
#include "app/text_codec.h"
#include "app/ui_services.h"
#include "document/archive_lock.h"
#include "document/document.h"
#include "document/parallel_unpack.h"
#include "document/recovery.h"
#include "document/recovery_replay.h"

namespace {

// How long the status bar says that the journal cannot be written.
constexpr int RecoveryProblemMs = 15000;

}  // namespace

void TForm1::createRecoveryWatch() {
    // The writer thread finds the failure; the status bar says it once, from here.
    auto* watch = new QTimer(this);
    watch->setInterval(1000);
    connect(watch, &QTimer::timeout, this, &TForm1::ShowRecoveryProblem);
    watch->start();
}

void TForm1::ShowRecoveryProblem() {
    CDocument& document = doc();
    const std::string problem = RecoveryTakeProblem(document);
    if (!problem.empty())
        StatusBar1->showMessage(PathText(problem + " (editing goes on without one)"), RecoveryProblemMs);
    // The title says "(unprotected)" while unsaved changes have no journal to keep them.
    if (RecoveryUnprotected(document) != captionUnprotected) UpdateCaption();
}

bool TForm1::OfferRecovery(SCommandLineOpen* open) {
    CDocument& document = doc();
    if (!RecoveryEnabled(document)) return false;
    for (const SRecoveryOffer& offer : FindRecoveryJournals(RecoveryStoreDirectory(document))) {
        switch (Ui().ask("Pelmora", PathText(RecoveryQuestion(offer)), UiButtons::RecoverDiscardLater)) {
        case UiAnswer::Cancel: continue;  // Later: the journal stays for the next start
        case UiAnswer::No:
            if (Ui().ask("Pelmora",
                         PathText("Discard the unsaved changes to " + offer.header.archivePath +
                                  " for good? They cannot be recovered afterwards."),
                         UiButtons::YesNo) == UiAnswer::Yes)
                DiscardRecoveryJournal(offer);
            continue;
        case UiAnswer::Yes: break;
        }
        // Recovered over its own file, the archive asks what any open asks when another running
        // editor has it open; Cancel keeps the journal for later.
        bool readOnly = false;
        if (offer.file == RecoveryFileState::Same && offer.header.hasBase &&
            !ArchiveLockAccepted(offer.header.archivePath, readOnly))
            continue;
        // The archive named on the command line gives way to the recovered one.
        if (open && open->reopening.unpack) {
            open->reopening.unpack->stop();
            open->reopening.unpack.reset();
            CancelLoad(document);
        }
        ForgetListContent();
        ViewerTexturesChanged(true);
        // Loading the archive and decoding the journal's faces can take seconds: the window
        // stays drawn with the gauge meanwhile.
        // Recovered into a document of its own: the open one stays as it is unless recovery
        // succeeds. The core removes the old journal once the new document's journal holds the
        // recovered state.
        auto recovered = std::make_unique<CDocument>();
        EnableRecoveryLike(*recovered, document);
        recovered->readOnly = readOnly;
        SRecovered r;
        RunBusy("Recovering", WorkCancel::NotOffered, [&] { r = RecoverJournal(*recovered, offer); });
        if (r.ok) ReplaceDocument(std::move(recovered));
        ShowArchiveAppeared();
        for (const std::string& text : r.loadMessages) Ui().message("message", PathText(text));
        if (!r.ok) {
            Ui().message("message", PathText("cannot recover " + offer.header.archivePath + ": " + r.problem));
            continue;
        }
        if (!r.summary().empty()) Ui().message("message", PathText(r.summary()));
        return true;
    }
    return false;
}

bool TForm1::ArchiveLockAccepted(const std::string& path, bool& readOnly) {
    CDocument& document = doc();
    readOnly = false;
    if (!RecoveryEnabled(document)) return true;
    const pid_t holder = ArchiveHolder(RecoveryStoreDirectory(document), path);
    if (!holder) return true;
    const std::string question = AbsoluteArchivePath(path) + " is open in another Pelmora window (process " +
                                 std::to_string(holder) + ").";
    switch (Ui().ask("Pelmora", PathText(question), UiButtons::ReadOnlyAnywayCancel)) {
    case UiAnswer::Yes: readOnly = true; return true;
    case UiAnswer::No: return true;
    case UiAnswer::Cancel: return false;
    }
    return false;
}

