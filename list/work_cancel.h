#pragma once
// Stopping a long command half-way. The window asks for it (its Cancel button, Escape); the work
// polls it between faces and rows and, once asked, throws CWorkCancelled. The exception unwinds
// through the operation under way, which takes back what it had changed (CEdit), so a cancelled
// command leaves the archive as it was and no step in the history.
//
// It lives at the bottom layer because the loops that poll it are in every layer above: the face
// packer (codec/), the transforms (imaging/), the archive writer (io/) and the operations.
#include <exception>

class CWorkCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Asks the work that is running to stop at its next face or row. Any thread may call it.
void RequestWorkCancel();
// Forgets a request: a runner calls it before it starts the work of a new command.
void ClearWorkCancel();
bool WorkCancelRequested();
// The poll: throws CWorkCancelled once a cancel has been asked for.
void ThrowIfWorkCancelled();
