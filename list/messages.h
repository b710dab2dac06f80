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
// Messages recorded by the default sink since the last ClearRecordedMessages().
const std::vector<SMessage>& RecordedMessages();
void ClearRecordedMessages();
