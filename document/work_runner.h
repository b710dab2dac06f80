#pragma once
// Where the long part of an operation runs: decoding, resampling and packing faces, writing
// files. By default right here, on the calling thread. The editor installs a runner that keeps
// its window alive meanwhile (the work on a thread of its own, the window serving its events).
// The work itself must not call back into the program's windows; what it has to tell the user
// goes through the message sink, as everywhere in the core.
#include <functional>
#include <string>

// Whether the user is offered to stop the work half-way. Only work that polls ThrowIfWorkCancelled
// (list/work_cancel.h) can stop, and only where its caller takes its changes back; any other work
// (one picture decoded, a step undone) runs to its end and shows no Cancel.
enum class WorkCancel { Offered, NotOffered };

using WorkRunner =
    std::function<void(const std::string& what, WorkCancel cancel, const std::function<void()>& work)>;

// Runs `work` (named `what` for the user: "Rotate Clockwise", "Saving") through the installed
// runner and returns when it has ended; its exception reaches the caller. Work run with a cancel
// offered may be cancelled: CWorkCancelled then reaches the caller, and the operation that ran the
// work has taken its changes back.
void RunWork(const std::string& what, WorkCancel cancel, const std::function<void()>& work);
// Installs `runner`; an empty function restores running in place. A runner holds a
// CModelBusyScope from before the work starts until it has ended.
void SetWorkRunner(WorkRunner runner);

// The document's one busy state: true while a long command's work runs. The model is the work's
// until it ends; every view and timer of a program asks this before it reads the model, and waits
// while it is true. RunWork holds it around work it runs in place.
bool ModelBusy();

// Holds the busy state for its lifetime; scopes nest. Made and ended on the thread that asks
// ModelBusy (the work's own thread may start nested work too).
class CModelBusyScope {
public:
    CModelBusyScope();
    ~CModelBusyScope();
    CModelBusyScope(const CModelBusyScope&) = delete;
    CModelBusyScope& operator=(const CModelBusyScope&) = delete;
};
