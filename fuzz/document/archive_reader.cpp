// Feeds arbitrary bytes to the archive reader and the face unpacking: the tree walk must end and
// nothing may be read or written outside the file or the buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "document/document.h"
#include "list/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/pelmora_fuzz_archive_" + std::to_string(::getpid()) + ".plq";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    SetMessageSink([](const SMessage&) {});
    CDocument document;  // a fresh one each time, released whole at the end
    document.archiveFileName = path;
    if (Reopen(document) == ReopenResult::Loading) FinishLoad(document);
    return 0;
}
