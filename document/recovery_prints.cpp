#include "document/recovery_prints.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "codec/crc32.h"
#include "list/byte_reader.h"

namespace {

constexpr size_t EdgeBytes = 64 << 10;

bool ReadAt(int fd, uint64_t offset, size_t n, std::vector<uint8_t>& out) {
    const size_t start = out.size();
    out.resize(start + n);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, out.data() + start + done, n - done, off_t(offset + done));
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

}  // namespace

std::string FacePrint(const SFace& face) {
    std::string print;
    if (face.packed) {
        print.resize(4 + 16);
        PutU32le(reinterpret_cast<uint8_t*>(print.data()), face.packedSize);
        const uint32_t n = face.packedSize < 8 ? face.packedSize : 8;
        std::memcpy(print.data() + 4, face.packed, n);
        std::memcpy(print.data() + 12, face.packed + face.packedSize - n, n);
        return print;
    }
    // No record: the pixel object itself (a 'P' keeps it apart from every record's print).
    const auto address = reinterpret_cast<uintptr_t>(face.image);
    print.assign(1 + sizeof address, 'P');
    std::memcpy(print.data() + 1, &address, sizeof address);
    return print;
}

void ForEachFace(CTexFolder& root, const std::function<void(SFace&)>& visit) {
    WalkFolders(root, [&](CTexFolder& folder, const std::vector<CTexFolder*>&) {
        for (uint32_t i = 0; i < folder.textures.count(); ++i) {
            CTexture& t = *folder.textures.at(i);
            for (uint32_t f = 0; f < t.faceCount; ++f) visit(t.faces[f]);
        }
        return WalkStep::Continue;
    });
}

bool ArchiveFileIdentity(const std::string& path, SJournalBase& base) {
    base = SJournalBase{};
    // Whatever lies at the path: a FIFO must not block the open, nor anything but a file be read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::vector<uint8_t> edges;
    if (ok) {
        const uint64_t size = uint64_t(st.st_size);
        const size_t head = size < EdgeBytes ? size_t(size) : EdgeBytes;
        const size_t tail = size - head < EdgeBytes ? size_t(size - head) : EdgeBytes;
        ok = ReadAt(fd, 0, head, edges) && ReadAt(fd, size - tail, tail, edges);
        base.size = size;
        base.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    ::close(fd);
    if (!ok) return false;
    base.edgeCrc = Crc32(edges.data(), edges.size());
    return true;
}

bool ArchiveIdentity(const std::string& path, CTexFolder& root, SJournalBase& base) {
    if (!ArchiveFileIdentity(path, base)) return false;
    // Faces a load dropped are not counted: a load of the same file drops them again.
    ForEachFace(root, [&](SFace&) { ++base.faceCount; });
    base.prints.assign(size_t(base.faceCount) * PrintSize, '\0');
    size_t at = 0;
    ForEachFace(root, [&](SFace& face) {
        // A pixel object's address is no lasting print: such a face is known by its place alone.
        if (face.packed) std::memcpy(base.prints.data() + at, FacePrint(face).data(), PrintSize);
        at += PrintSize;
    });
    base.printCrc = Crc32(reinterpret_cast<const uint8_t*>(base.prints.data()), base.prints.size());
    return true;
}
