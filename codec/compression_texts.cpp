/*
 * Turns settings, method numbers and sizes into display text, taking method names from the
 * settings' table.
 */
#include "codec/compression_texts.h"

const char* CompressionModeName(CompressionMode mode) {
    static const char* const names[] = {"Auto", "None", "Sector", "BZ2"};
    // The mask keeps the index inside the table: 4 would give "Auto".
    return names[int(mode) & 3];
}

const char* MethodName(uint8_t method) {
    switch (method) {
    case MethodRaw: return CompressionModeName(CompressionMode::None);
    case MethodSector: return CompressionModeName(CompressionMode::Sector);
    case MethodBz2: return CompressionModeName(CompressionMode::BZ2);
    default: return nullptr;
    }
}

int64_t FaceRatio(uint64_t rawSize, uint64_t payloadSize) {
    // Growth below one percent gives 0: 1001 bytes against 1000 is -0.1, truncated.
    return int64_t(100.0 - double(payloadSize) / double(rawSize) * 100.0);
}

std::string RatioText(int64_t ratio) { return std::to_string(ratio) + "%"; }
