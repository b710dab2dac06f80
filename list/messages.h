#pragma once
// The core's way to tell the user something (a codec fault, a reader's complaint) without
// knowing about windows. The editor installs a sink that shows a message box; the command-line
// tool prints to stderr. By default messages are only recorded, so tests can inspect them.
#include <functional>
#include <string>
#include <vector>

struct SMessage {
    std::string caption;  // "message", "compression_error", "decompression_error", ...
    std::string text;
};

using MessageSink = std::function<void(const SMessage&)>;

// Shows (or records) one message through the installed sink.
void ShowMessage(const std::string& caption, const std::string& text);
// Installs a sink; an empty function restores the recording default.
void SetMessageSink(MessageSink sink);
// Collects the messages its own thread shows while it lives, instead of passing them on: a
// worker that decodes a face keeps that face's messages with the face, so they are told with
// the right face, on the thread and in the order its caller chooses, and no worker's message is
// mixed with another's. The innermost capture of a thread takes the thread's messages.
class CMessageCapture {
public:
    CMessageCapture();
    ~CMessageCapture();
    CMessageCapture(const CMessageCapture&) = delete;
    CMessageCapture& operator=(const CMessageCapture&) = delete;
    const std::vector<SMessage>& messages() const { return captured; }

private:
    friend void ShowMessage(const std::string&, const std::string&);
    std::vector<SMessage> captured;
    CMessageCapture* outer;
};

// Messages recorded by the default sink since the last ClearRecordedMessages().
const std::vector<SMessage>& RecordedMessages();
void ClearRecordedMessages();
