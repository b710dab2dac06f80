#include "list/messages.h"

namespace {
std::vector<SMessage>& recorded() {
    static std::vector<SMessage> messages;
    return messages;
}
MessageSink& sink() {
    static MessageSink current;
    return current;
}
}  // namespace

void ShowMessage(const std::string& caption, const std::string& text) {
    SMessage m{caption, text};
    if (sink())
        sink()(m);
    else
        recorded().push_back(std::move(m));
}

void SetMessageSink(MessageSink s) { sink() = std::move(s); }
const std::vector<SMessage>& RecordedMessages() { return recorded(); }
void ClearRecordedMessages() { recorded().clear(); }
