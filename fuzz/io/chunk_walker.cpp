// Feeds arbitrary bytes to the chunk walker alone: every list is entered, every chunk's readable
// data read, and the walk must end without reading outside the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "io/riff_handler.h"

namespace {

// Walks the entered list and everything below it; returns the chunks seen.
uint64_t WalkList(CRiffFile& file, std::vector<uint8_t>& buffer) {
    uint64_t seen = 0;
    if (!file.first()) return 0;
    do {
        ++seen;
        const uint32_t readable = file.readableSize();
        if (readable > file.currentSize()) __builtin_trap();
        buffer.resize(readable);
        file.get(buffer.data(), readable);
        if (file.enter()) {
            seen += WalkList(file, buffer);
            if (!file.dropBack()) __builtin_trap();
        }
    } while (file.nextChunk());
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/pelmora_fuzz_chunks_" + std::to_string(::getpid()) + ".riff";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    CRiffFile file;
    if (!file.open(path)) return 0;
    std::vector<uint8_t> buffer;
    // Every chunk header takes 8 bytes of the file, so no walk can see more chunks than that.
    if (WalkList(file, buffer) > size / 8 + 1) __builtin_trap();
    file.findChunk("FACE");
    file.findChunk("VERS");
    file.close();
    return 0;
}
