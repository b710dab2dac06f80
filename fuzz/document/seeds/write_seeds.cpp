// Writes the seed corpora of the fuzz targets: small archives of every version and every
// method, texture files of every version, Sector payloads in the Sector target's input layout,
// and chunk files with nested lists. Run as `fuzz_write_seeds OUTPUT_DIR`; fuzz/make_corpus
// calls it and then adds a few small pictures of the public suites.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/face_pack.h"
#include "codec/sector.h"
#include "document/document.h"
#include "list/face_memory.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

Bytes Chunk(const char* id, const Bytes& data) {
    Bytes b(id, id + 4);
    Put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes NameField(const std::string& name) {
    Bytes b(name.begin(), name.end());
    b.resize(8, ' ');
    return b;
}

void Write(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A picture with flat areas and a few colours, which every codec finds something in.
CImage* Picture(uint32_t w, uint32_t h, uint8_t channels, bool normal) {
    auto* image = new CImage(w, h, channels);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                *image->channelAt(x, y, c) = uint8_t(((x / 8 + y / 8) % 3) * 70 + c * 20);
    image->normalMap = normal;
    return image;
}

// One packed record of the given mode.
Bytes Record(uint32_t w, uint32_t h, uint8_t channels, bool normal, CompressionMode mode) {
    SFace face;
    face.image = Picture(w, h, channels, normal);
    PackFace(face, mode);
    Bytes record(face.packed, face.packed + face.packedSize);
    delete face.image;
    ReleaseFaceBytes(face.packed);
    return record;
}

// The same face in the older format: side exponent, bytes per pixel, method, payload.
Bytes OlderFace(const Bytes& record) {
    Bytes b = {record[4], record[6], uint8_t(record[7] & MethodMask)};
    b.insert(b.end(), record.begin() + FaceHeaderSize, record.end());
    return b;
}

void WriteArchives(const fs::path& out) {
    const CompressionMode modes[] = {CompressionMode::None, CompressionMode::Sector, CompressionMode::BZ2};
    const char* modeNames[] = {"raw", "sector", "bz2"};
    // Current version, one archive per method, with a nested folder, a cube map and a normal map.
    for (int m = 0; m < 3; ++m) {
        CTexFolder root;
        auto* texture = new CTexture;
        texture->name = "brick";
        root.textures.insert(texture);
        texture->appendFace(Picture(64, 64, 3, false));
        texture->appendFace(Picture(64, 32, 4, false));
        texture->appendFace(Picture(64, 64, 3, true));
        CTexFolder* walls = root.findOrCreate("walls");
        auto* cube = new CTexture;
        cube->name = "sky";
        walls->textures.insert(cube);
        for (int f = 0; f < 6; ++f) cube->appendFace(Picture(8, 8, uint8_t(1 + f % 4), false));
        walls->findOrCreate("empty");
        for (CTexture* t : {texture, cube})
            for (uint32_t f = 0; f < t->faceCount; ++f) PackFace(t->faces[f], modes[m]);
        const fs::path path = out / "archive_reader" / ("v259_" + std::string(modeNames[m]) + ".plq");
        fs::create_directories(path.parent_path());
        WriteArchiveFile(path.string(), root, "seed archive\n");
    }
    // Older versions, written chunk by chunk: 9-byte names below 258, the older face format and
    // "NORM" up to 258.
    for (int m = 0; m < 3; ++m) {
        const Bytes face = OlderFace(Record(64, 64, 3, false, modes[m]));
        const Bytes norm = OlderFace(Record(16, 16, 3, true, modes[m]));
        Bytes longName = {0};
        const Bytes field = NameField("old");
        longName.insert(longName.end(), field.begin(), field.end());
        Bytes version257, version258;
        Put32(version257, 257);
        Put32(version258, 258);
        const Bytes sub = Cat({Chunk("ID  ", NameField("inner")), Chunk("FACE", face)});
        Write(out / "archive_reader" / ("v258_" + std::string(modeNames[m]) + ".plq"),
              Chunk("RIFF", Cat({Chunk("VERS", version258), Chunk("CONT", Bytes{'h', 'i'}),
                                 Chunk("ID  ", NameField("old")), Chunk("FACE", face), Chunk("NORM", norm),
                                 Chunk("FLDR", NameField("sub")), Chunk("LIST", sub)})));
        Write(out / "archive_reader" / ("v257_" + std::string(modeNames[m]) + ".plq"),
              Chunk("RIFF", Cat({Chunk("VERS", version257), Chunk("CONT", Bytes{}), Chunk("ID  ", longName),
                                 Chunk("NORM", norm)})));
        Write(out / "archive_reader" / ("v0_" + std::string(modeNames[m]) + ".plq"),
              Chunk("RIFF", Cat({Chunk("ID  ", longName), Chunk("FACE", face)})));
    }
}

void WriteTextures(const fs::path& out) {
    // Versions 0 and 1: raw pixels behind the sides.
    for (uint8_t version : {0, 1}) {
        Bytes b = {version};
        Put32(b, 8);
        Put32(b, 4);
        for (uint32_t i = 0; i < 8 * 4 * (version == 0 ? 3u : 4u); ++i) b.push_back(uint8_t(i * 13));
        Write(out / "tex_reader" / ("v" + std::to_string(version) + ".tex"), b);
    }
    const CompressionMode modes[] = {CompressionMode::None, CompressionMode::Sector, CompressionMode::BZ2};
    const char* modeNames[] = {"raw", "sector", "bz2"};
    for (int m = 0; m < 3; ++m) {
        Bytes b = {2};
        const Bytes record = Record(64, 64, uint8_t(2 + m), m == 0, modes[m]);
        b.insert(b.end(), record.begin(), record.end());
        Write(out / "tex_reader" / ("v2_" + std::string(modeNames[m]) + ".tex"), b);
    }
}

void WriteSectorPayloads(const fs::path& out) {
    // Decoding inputs: byte 0 below 0x80, side exponents, channels, then a real payload.
    for (uint8_t channels = 1; channels <= 4; ++channels) {
        for (uint8_t level : {0, 2, 5}) {
            CImage* image = Picture(64, 64, channels, false);
            Bytes payload(4 + 64 * 64 * 8);
            const uint32_t length = CompressSector(*image, payload.data(), uint32_t(payload.size()), false, level);
            delete image;
            if (length == SectorNotApplicable) continue;
            Bytes input = {0, 6, 6, uint8_t(channels - 1)};
            input.insert(input.end(), payload.begin(), payload.begin() + length);
            Write(out / "sector_decoder" /
                      ("decode_c" + std::to_string(channels) + "_l" + std::to_string(level) + ".bin"),
                  input);
        }
    }
    // Round-trip inputs: byte 0 with bit 7 set, then pixels that repeat.
    const Bytes noise = {0x80 | 0x10, 1, 2, 3, 200, 7, 7, 7, 7, 9, 250, 31, 64};
    Write(out / "sector_decoder" / "roundtrip_search.bin", noise);
    Bytes flat = {0x80 | 0x0C};
    flat.resize(300, 42);
    Write(out / "sector_decoder" / "roundtrip_flat.bin", flat);
}

void WriteChunkFiles(const fs::path& out) {
    for (const auto& entry : fs::directory_iterator(out / "archive_reader"))
        Write(out / "chunk_walker" / entry.path().filename(), ReadAll(entry.path()));
    // Nested lists, a form type, odd sizes with their pad bytes, and a size beyond the file.
    const Bytes deep = Chunk("LIST", Chunk("LIST", Chunk("LIST", Chunk("DATA", Bytes{1, 2, 3}))));
    Write(out / "chunk_walker" / "nested.riff", Chunk("RIFF", Cat({deep, Chunk("ODD ", Bytes{9}), deep})));
    Bytes form = Chunk("RIFF", Cat({Bytes{'P', 'L', 'Q', ' '}, Chunk("VERS", Bytes{3, 1, 0, 0})}));
    Write(out / "chunk_walker" / "form_type.riff", form);
    Bytes claims = Chunk("RIFF", Chunk("LIST", Chunk("FACE", Bytes{1, 2, 3, 4})));
    claims[16] = 0xFF;  // the inner list says it is far longer than the file
    Write(out / "chunk_walker" / "claims_too_much.riff", claims);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    WriteArchives(out);
    WriteTextures(out);
    WriteSectorPayloads(out);
    WriteChunkFiles(out);
    return 0;
}
