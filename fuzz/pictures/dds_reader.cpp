// libFuzzer target: the DDS reader on arbitrary bytes, every face of cube maps included.
//
// Seeded with small hand-made files of each header kind: fuzz/corpus/dds_reader.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pictures/dds_reader.h"
#include "pictures/image_loader_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetPictureByteLimit(4u << 20);
    std::vector<std::unique_ptr<CImage>> faces;
    if (ReadDdsFacesMemory(data, size, faces)) {
        if (faces.size() != 1 && faces.size() != 6) __builtin_trap();
        for (const auto& face : faces)
            if (!face || (face->byteSize() != 0 && !face->data)) __builtin_trap();
    }
    return 0;
}
