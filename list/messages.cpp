/*
 * Routes each message to the calling thread's innermost capture or else, under one mutex, to the
 * installed sink, falling back to the recorded list.
 */
#include "list/messages.h"

#include <mutex>

namespace {
std::vector<SMessage>& recorded() {
    static std::vector<SMessage> messages;
    return messages;
}
// Messages may come from worker threads (plq verify decodes on several): one at a time.
std::mutex& lock() {
    static std::mutex m;
    return m;
}
MessageSink& sink() {
    static MessageSink current;
    return current;
}
thread_local CMessageCapture* activeCapture = nullptr;
}  // namespace

// Captures form a per-thread stack linked through `outer`, so they must be destroyed on their own
// thread, in reverse order of construction.
CMessageCapture::CMessageCapture() : outer(activeCapture) { activeCapture = this; }
CMessageCapture::~CMessageCapture() { activeCapture = outer; }

void ShowMessage(const std::string& caption, const std::string& text) {
    SMessage m{caption, text};
    if (activeCapture) {
        activeCapture->captured.push_back(std::move(m));
        return;
    }
    // Stays held while the sink runs, and the mutex is not recursive: a sink must not call
    // SetMessageSink, nor ShowMessage without a capture.
    std::lock_guard<std::mutex> guard(lock());
    if (sink())
        sink()(m);
    else
        recorded().push_back(std::move(m));
}

void SetMessageSink(MessageSink s) {
    std::lock_guard<std::mutex> guard(lock());
    sink() = std::move(s);
}
const std::vector<SMessage>& RecordedMessages() { return recorded(); }
void ClearRecordedMessages() {
    std::lock_guard<std::mutex> guard(lock());
    recorded().clear();
}
