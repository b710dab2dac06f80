#pragma once
// Builds chunk files byte by byte, independently of the code under test, so that readers can be
// fed exactly the layouts (and the broken layouts) a test needs.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

inline void AppendU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// One chunk: identifier, size, data, pad byte when the size is odd.
inline Bytes Chunk(const char* id, const Bytes& data) {
    Bytes b(id, id + 4);
    AppendU32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
    return b;
}
inline Bytes Chunk(const char* id, const std::string& data) { return Chunk(id, Bytes(data.begin(), data.end())); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

inline Bytes Version(uint32_t v) {
    Bytes b;
    AppendU32(b, v);
    return Chunk("VERS", b);
}

// A whole archive: "RIFF" around the given chunks.
inline Bytes Riff(const Bytes& content) { return Chunk("RIFF", content); }

inline uint32_t U32At(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace testsupport
