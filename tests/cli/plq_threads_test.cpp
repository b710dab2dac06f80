// The work that runs on several threads, on archives full of faces that fail in every way a
// decoder can tell apart: plq verify's parallel checking and the editor's threaded load. Each
// failure must be reported with the face it belongs to, whichever worker decoded it, and give
// exactly what the one-thread path gives. The ThreadSanitizer build runs these same tests.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <thread>

#include "cli/plq.h"
#include "codec/bz2.h"
#include "codec/crc32.h"
#include "codec/face_pack.h"
#include "document/document.h"
#include "document/parallel_unpack.h"
#include "io/load_queue.h"
#include "list/face_memory.h"
#include "list/messages.h"
#include "support/plq_run.h"
#include "support/riff_bytes.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// What a face of the fixture is, and the verify line it must get.
enum class Kind { Raw, Sector, Bz2, NormalSector, BadCrc, Bz2Garbage, Bz2Cut, Bz2Short, SectorTrailing, SectorIdAtPalette };

struct SKindCase {
    Kind kind;
    const char* verdict;  // verify's text after "path:face: "; empty for a good face
};

const SKindCase Kinds[] = {
    {Kind::Raw, ""},
    {Kind::Sector, ""},
    {Kind::Bz2, ""},
    {Kind::NormalSector, ""},
    {Kind::BadCrc, "crc mismatch"},
    {Kind::Bz2Garbage, "decompression failed (bz2_error: 'BZ_DATA_ERROR_MAGIC')"},
    {Kind::Bz2Cut, "decompression failed (bz2_error: 'BZ_UNEXPECTED_EOF')"},
    {Kind::Bz2Short, "malformed face record (bzip2 data shorter than the pixels)"},
    {Kind::SectorTrailing, "sector stream fault (stream range mismatch)"},
    {Kind::SectorIdAtPalette, "sector stream fault (at least one given id is above color-limit)"},
};
constexpr uint32_t KindCount = sizeof Kinds / sizeof *Kinds;

CImage* Pattern(uint32_t side, uint8_t channels, uint8_t seed) {
    auto* image = new CImage(side, side, channels);
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t((i / 7) % 5 * 40 + seed);
    return image;
}

Bytes Packed(uint32_t side, uint8_t channels, uint8_t seed, CompressionMode mode, bool normal) {
    SFace face;
    face.image = Pattern(side, channels, seed);
    face.image->normalMap = normal;
    EXPECT_TRUE(PackFace(face, mode));
    Bytes record(face.packed, face.packed + face.packedSize);
    delete face.image;
    ReleaseFaceBytes(face.packed);
    return record;
}

void FixCrc(Bytes& record) {
    const uint32_t crc = Crc32(record.data() + 4, uint32_t(record.size() - 4));
    for (int i = 0; i < 4; ++i) record[i] = uint8_t(crc >> (8 * i));
}

// A record of the given header with `payload` behind it and a matching CRC.
Bytes Record(uint8_t sideLog2, uint8_t channels, uint8_t method, const Bytes& payload) {
    Bytes record = {0, 0, 0, 0, sideLog2, sideLog2, channels, method};
    record.insert(record.end(), payload.begin(), payload.end());
    FixCrc(record);
    return record;
}

Bytes Bz2Of(const Bytes& raw) {
    Bytes out(raw.size() + raw.size() / 100 + 600);
    uint32_t length = uint32_t(out.size());
    EXPECT_NE(Bz2Compress(raw.data(), uint32_t(raw.size()), out.data(), length), 0xFFFFFFFFu);
    out.resize(length);
    return out;
}

Bytes FaceOf(Kind kind, uint8_t seed) {
    switch (kind) {
        case Kind::Raw: return Packed(16, 4, seed, CompressionMode::None, false);
        case Kind::Sector: return Packed(64, 3, seed, CompressionMode::Sector, false);
        case Kind::Bz2: return Packed(32, 1, seed, CompressionMode::BZ2, false);
        case Kind::NormalSector: return Packed(64, 3, seed, CompressionMode::Sector, true);
        case Kind::BadCrc: {
            Bytes r = Packed(64, 2, seed, CompressionMode::BZ2, false);
            r[r.size() / 2] ^= 0x10;
            return r;
        }
        case Kind::Bz2Garbage: {
            Bytes payload(300);
            for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 31 + seed);
            return Record(5, 3, MethodBz2, payload);
        }
        case Kind::Bz2Cut: {
            Bytes r = Packed(64, 3, seed, CompressionMode::BZ2, false);
            r.resize(r.size() - 20);
            FixCrc(r);
            return r;
        }
        case Kind::Bz2Short: {
            // A whole, valid stream of 1000 bytes behind a header that needs 32 x 32 x 3.
            return Record(5, 3, MethodBz2, Bz2Of(Bytes(1000, seed)));
        }
        case Kind::SectorTrailing: {
            Bytes r = Packed(64, 3, seed, CompressionMode::Sector, false);
            EXPECT_EQ(r[7] & MethodMask, MethodSector);
            r.push_back(0);
            FixCrc(r);
            return r;
        }
        case Kind::SectorIdAtPalette: {
            // One colour; level 7 (sector 256, so the 64-pixel face is one sector); flag 1 and
            // the one-bit id 1, which equals the palette size.
            Bytes payload = {1, 0, 0, 0, seed, 2, 3, 0xF8};
            return Record(6, 3, MethodSector, payload);
        }
    }
    return {};
}

struct SFixture {
    std::string path;
    std::map<std::string, std::string> expected;  // "path:face" -> verdict, failures only
    uint32_t faces = 0;
};

// 30 textures in three folders, 1 to 4 faces each, the kinds dealt round so every worker meets
// every failure, next to one another.
SFixture WriteCurrentFixture(const TempDir& dir) {
    SFixture fx{dir.file("troubled.plq"), {}, 0};
    Bytes folders[3];
    const char* folderNames[3] = {"a", "b", "c"};
    uint32_t dealt = 0;
    for (uint32_t t = 0; t < 30; ++t) {
        const std::string name = "t" + std::to_string(t);
        Bytes& into = folders[t % 3];
        const Bytes field = [&] {
            Bytes b(name.begin(), name.end());
            b.resize(8, ' ');
            return b;
        }();
        into = Concat({into, Chunk("ID  ", field)});
        for (uint32_t f = 0; f <= t % 4; ++f, ++dealt) {
            const SKindCase& c = Kinds[dealt % KindCount];
            into = Concat({into, Chunk("FACE", FaceOf(c.kind, uint8_t(dealt)))});
            ++fx.faces;
            if (*c.verdict) fx.expected[std::string(folderNames[t % 3]) + "/" + name + ":" + std::to_string(f)] = c.verdict;
        }
    }
    Bytes body = Concat({Version(259), Chunk("CONT", std::string())});
    for (int i = 0; i < 3; ++i) {
        Bytes field(folderNames[i], folderNames[i] + 1);
        field.resize(8, ' ');
        body = Concat({body, Chunk("FLDR", field), Chunk("LIST", folders[i])});
    }
    WriteBytes(fx.path, Riff(body));
    return fx;
}

// The same kinds in the older face format (side, bytes per pixel, method, payload; no CRC and
// the normal flag in the chunk's name), which converts through one worker.
std::string WriteOlderFixture(const TempDir& dir) {
    Bytes faces;
    for (uint32_t k = 0; k < KindCount; ++k) {
        const Kind kind = Kinds[k].kind;
        if (kind == Kind::BadCrc) continue;  // the older format has no CRC
        const Bytes r = FaceOf(kind, uint8_t(k));
        Bytes older = {r[4], r[6], uint8_t(r[7] & MethodMask)};
        older.insert(older.end(), r.begin() + FaceHeaderSize, r.end());
        faces = Concat({faces, Chunk(kind == Kind::NormalSector ? "NORM" : "FACE", older)});
    }
    const Bytes field = {'o', 'l', 'd', ' ', ' ', ' ', ' ', ' '};
    const std::string path = dir.file("older.plq");
    WriteBytes(path, Riff(Concat({Version(258), Chunk("CONT", std::string()), Chunk("ID  ", field), faces,
                                  Chunk("ID  ", Bytes{'t', 'w', 'o', ' ', ' ', ' ', ' ', ' '}), faces})));
    return path;
}

std::map<std::string, std::string> ReportedFailures(const std::string& out) {
    std::map<std::string, std::string> failures;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos || line.find(" faces, ") != std::string::npos) continue;
        failures[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return failures;
}

TEST(ThreadedVerify, EveryFailureIsReportedWithItsOwnFace) {
    TempDir dir;
    const SFixture fx = WriteCurrentFixture(dir);
    // Several rounds: which worker meets which face changes from run to run.
    for (int round = 0; round < 5; ++round) {
        const SRun run = Plq({"verify", fx.path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(ReportedFailures(run.out), fx.expected) << run.out;
        EXPECT_NE(run.out.find(std::to_string(fx.faces) + " faces, " + std::to_string(fx.faces - fx.expected.size()) +
                               " good, " + std::to_string(fx.expected.size()) + " failed"),
                  std::string::npos)
            << run.out;
        // The decoder's words went into the report lines, not loose onto stderr.
        EXPECT_EQ(run.err.find("decompression_error"), std::string::npos) << run.err;
    }
}

TEST(ThreadedVerify, OlderFormatReportsEveryFailure) {
    TempDir dir;
    const std::string path = WriteOlderFixture(dir);
    const SRun run = Plq({"verify", path});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    for (const char* texture : {"old", "two"}) {
        // Faces that are dropped close up, so only the count of each verdict is fixed.
        size_t bzip2 = 0, sector = 0;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(std::string(texture) + ":", 0) != 0) continue;
            bzip2 += line.find("decompression failed") != std::string::npos;
            sector += line.find("sector stream fault") != std::string::npos;
        }
        EXPECT_EQ(bzip2, 2u) << run.out;
        EXPECT_EQ(sector, 2u) << run.out;
    }
}

struct SLoadResult {
    std::vector<Bytes> faces;  // every face's pixels and record, textures in queue order
    std::vector<std::string> decoderMessages;
    std::vector<std::string> summary;
    std::string lastDecompressionError;
    uint32_t crcFailures = 0;
};

SLoadResult Collect(const CDocument& document, const std::vector<std::string>& summary) {
    SLoadResult out;
    for (uint32_t i = 0; i < document.loadState.loadQueue.count(); ++i) {
        const CTexture& t = *document.loadState.loadQueue.at(i)->texture;
        for (uint32_t f = 0; f < t.faceCount; ++f) {
            const SFace& face = t.faces[f];
            Bytes b(face.image->data, face.image->data + face.image->byteSize());
            b.insert(b.end(), face.packed, face.packed + face.packedSize);
            out.faces.push_back(b);
        }
        out.faces.emplace_back();  // texture boundary
    }
    for (const SMessage& m : RecordedMessages()) out.decoderMessages.push_back(m.caption + ": " + m.text);
    out.summary = summary;
    out.lastDecompressionError = document.loadState.lastDecompressionError;
    out.crcFailures = document.loadState.crcFailures;
    return out;
}

SLoadResult LoadInSteps(const std::string& path) {
    CDocument document;
    ClearRecordedMessages();
    document.archiveFileName = path;
    EXPECT_EQ(Reopen(document), ReopenResult::Loading);
    return Collect(document, FinishLoad(document));
}

// As the editor loads: workers decode, this thread installs each texture once it is ready.
SLoadResult LoadOnWorkers(const std::string& path, uint32_t workers) {
    CDocument document;
    ClearRecordedMessages();
    document.archiveFileName = path;
    EXPECT_EQ(Reopen(document), ReopenResult::Loading);
    CParallelUnpack unpack(document.loadState, document.faceFile, document.archiveVersion, workers);
    while (document.loadState.loadIndex < document.loadState.loadQueue.count()) {
        if (!unpack.ready(document.loadState.loadIndex)) {
            std::this_thread::yield();
            continue;
        }
        unpack.install(document.loadState.loadIndex++);
    }
    unpack.stop();
    const SLoadStep end = LoadStep(document);
    EXPECT_TRUE(end.finished);
    return Collect(document, end.messages);
}

TEST(ThreadedLoad, WorkersGiveWhatOneThreadGivesMessagesIncluded) {
    TempDir dir;
    const std::string current = WriteCurrentFixture(dir).path;
    const std::string older = WriteOlderFixture(dir);
    for (const std::string& path : {current, older}) {
        const SLoadResult steps = LoadInSteps(path);
        ASSERT_FALSE(steps.decoderMessages.empty()) << path;
        ASSERT_FALSE(steps.lastDecompressionError.empty()) << path;
        for (uint32_t workers : {2u, 4u}) {
            for (int round = 0; round < 3; ++round) {
                const SLoadResult threaded = LoadOnWorkers(path, workers);
                EXPECT_EQ(threaded.faces, steps.faces) << path << " " << workers;
                EXPECT_EQ(threaded.decoderMessages, steps.decoderMessages) << path << " " << workers;
                EXPECT_EQ(threaded.summary, steps.summary) << path << " " << workers;
                EXPECT_EQ(threaded.lastDecompressionError, steps.lastDecompressionError) << path;
                EXPECT_EQ(threaded.crcFailures, steps.crcFailures) << path;
            }
        }
    }
    ClearRecordedMessages();
}

// A message a worker's decoder shows while a capture is active stays with that worker.
TEST(MessageCapture, KeepsEachThreadsMessagesApart) {
    ClearRecordedMessages();
    std::vector<std::vector<SMessage>> seen(4);
    std::vector<std::thread> threads;
    for (uint32_t w = 0; w < 4; ++w)
        threads.emplace_back([w, &seen] {
            const CMessageCapture capture;
            for (int i = 0; i < 200; ++i) ShowMessage("decompression_error", "worker " + std::to_string(w));
            seen[w] = capture.messages();
        });
    ShowMessage("message", "outside");
    for (std::thread& t : threads) t.join();
    for (uint32_t w = 0; w < 4; ++w) {
        ASSERT_EQ(seen[w].size(), 200u);
        for (const SMessage& m : seen[w]) EXPECT_EQ(m.text, "worker " + std::to_string(w));
    }
    ASSERT_EQ(RecordedMessages().size(), 1u);
    EXPECT_EQ(RecordedMessages()[0].text, "outside");
    {
        const CMessageCapture outer;
        {
            const CMessageCapture inner;
            ShowMessage("message", "inner");
            EXPECT_EQ(inner.messages().size(), 1u);
        }
        ShowMessage("message", "outer");
        ASSERT_EQ(outer.messages().size(), 1u);
        EXPECT_EQ(outer.messages()[0].text, "outer");
    }
    ClearRecordedMessages();
}

}  // namespace
