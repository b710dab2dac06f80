#pragma once
// Where the long part of an operation runs: decoding, resampling and packing faces, writing
// files. By default right here, on the calling thread. The editor installs a runner that keeps
// its window alive meanwhile (the work on a thread of its own, the window serving its events).
// The work itself must not call back into the program's windows; what it has to tell the user
// goes through the message sink, as everywhere in the core.
#include <functional>
#include <string>

using WorkRunner = std::function<void(const std::string& what, const std::function<void()>& work)>;

// Runs `work` (named `what` for the user: "Rotate Clockwise", "Saving") through the installed
// runner and returns when it has ended; its exception reaches the caller.
void RunWork(const std::string& what, const std::function<void()>& work);
// Installs `runner`; an empty function restores running in place.
void SetWorkRunner(WorkRunner runner);
