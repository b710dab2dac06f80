// Feeds arbitrary bytes to the texture-file reader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/folder.h"
#include "io/tex_file.h"
#include "list/messages.h"

// Writes the input to one file per process under /tmp and loads it through ReadTexFile into a
// fresh folder, ignoring the result; an empty message sink replaces whatever was set before.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/pelmora_fuzz_tex_" + std::to_string(::getpid()) + ".tex";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    SetMessageSink([](const SMessage&) {});
    CTexFolder folder;
    ReadTexFile(path, folder, CompressionMode::BZ2);
    return 0;
}
