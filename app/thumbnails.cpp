#include "app/thumbnails.h"

#include <QMetaObject>
#include <algorithm>
#include <cstring>

#include "codec/face_pack.h"
#include "codec/worker_pool.h"
#include "imaging/thumbnail.h"
#include "model/texture.h"

namespace {

// Nearest sampling to this side keeps the snapshot a few microseconds' work while the workers'
// averaging down to the thumbnail still smooths it.
constexpr uint32_t SnapshotSide = 256;

// The face's record identifies its pixels; a face without one is drawn every time.
QByteArray RecordKey(const SFace& face) {
    if (!face.packed || face.packedSize < FaceHeaderSize || !face.image) return {};
    const SFaceHeader h = SFaceHeader::read(face.packed);
    return QByteArray::number(h.crc) + ":" + QByteArray::number(face.packedSize) + ":" +
           QByteArray::number(face.image->width) + "x" + QByteArray::number(face.image->height) + "x" +
           QByteArray::number(face.image->channels);
}

}  // namespace

QImage PictureOf(const CImage& image) {
    QImage picture(int(image.width), int(image.height), QImage::Format_RGB888);
    for (uint32_t y = 0; y < image.height; ++y)
        std::memcpy(picture.scanLine(int(image.height - 1 - y)), image.pixel(0, y), size_t(image.width) * 3);
    return picture;
}

CThumbnailMaker::CThumbnailMaker(QObject* parent) : QObject(parent) {
    pool.setMaxThreadCount(int(std::max(1u, UsableCores())));
}

CThumbnailMaker::~CThumbnailMaker() { waitForWorkers(); }

void CThumbnailMaker::waitForWorkers() {
    pool.clear();
    pool.waitForDone();
}

void CThumbnailMaker::cancelRequests() {
    ++generation;
    pool.clear();  // requests not started yet
}

void CThumbnailMaker::request(int key, const SFace& face) {
    if (!face.image || !face.image->data || face.image->width == 0 || face.image->height == 0) return;
    const QByteArray record = RecordKey(face);
    if (!record.isEmpty()) {
        const auto found = made.constFind(record);
        if (found != made.constEnd()) {
            if (ready) ready(key, *found);
            return;
        }
    }
    auto snapshot = std::make_shared<CImage>();
    SampleNearest(*face.image, SnapshotSide, *snapshot);
    const int asked = generation;
    pool.start([this, snapshot, key, record, asked] {
        CImage drawn;
        if (!DrawThumbnail({snapshot.get()}, Side, drawn)) return;
        const QImage picture = PictureOf(drawn);
        QMetaObject::invokeMethod(
            this,
            [this, key, record, asked, picture] {
                if (!record.isEmpty()) made.insert(record, picture);
                if (asked == generation && ready) ready(key, picture);
            },
            Qt::QueuedConnection);
    });
}
