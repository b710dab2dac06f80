#include "app/thumbnails.h"

#include <QMetaObject>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <memory>

#include "codec/face_pack.h"
#include "codec/worker_pool.h"
#include "imaging/thumbnail.h"
#include "model/texture.h"

namespace {

// Nearest sampling to this side keeps the snapshot a few microseconds' work while the workers'
// averaging down to the thumbnail still smooths it.
constexpr uint32_t SnapshotSide = 256;

// Requests with the workers per worker: one drawing, one waiting, so no worker idles between
// turns of the event loop and a newly visible row waits behind at most this many.
constexpr int RequestsPerWorker = 2;

}  // namespace

bool HasThumbnailPixels(const SFace& face) {
    return face.image && face.image->data && face.image->width != 0 && face.image->height != 0;
}

QByteArray ThumbnailKey(const SFace& face) {
    if (!HasThumbnailPixels(face) || !face.packed || face.packedSize < FaceHeaderSize) return {};
    const SFaceHeader h = SFaceHeader::read(face.packed);
    return QByteArray::number(h.crc) + ":" + QByteArray::number(face.packedSize) + ":" +
           QByteArray::number(face.image->width) + "x" + QByteArray::number(face.image->height) + "x" +
           QByteArray::number(face.image->channels);
}

QImage PictureOf(const CImage& image) {
    QImage picture(int(image.width), int(image.height), QImage::Format_RGB888);
    for (uint32_t y = 0; y < image.height; ++y)
        std::memcpy(picture.scanLine(int(image.height - 1 - y)), image.pixel(0, y), size_t(image.width) * 3);
    return picture;
}

QImage TileOf(const QImage& picture, int side) {
    QImage tile(side, side, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.drawImage((side - picture.width()) / 2, (side - picture.height()) / 2, picture);
    return tile;
}

CThumbnailMaker::CThumbnailMaker(QObject* parent, qsizetype keptBytes) : QObject(parent), kept(keptBytes) {
    pool.setMaxThreadCount(int(std::max(1u, UsableCores())));
}

CThumbnailMaker::~CThumbnailMaker() { waitForWorkers(); }

void CThumbnailMaker::waitForWorkers() { pool.waitForDone(); }

void CThumbnailMaker::cancelRequests() { ++generation; }

bool CThumbnailMaker::hasRoom() const { return working < RequestsPerWorker * pool.maxThreadCount(); }

CThumbnailMaker::Asked CThumbnailMaker::request(int key, const SFace& face) {
    if (!HasThumbnailPixels(face)) return Asked::NothingToDraw;
    const QByteArray record = ThumbnailKey(face);
    if (!record.isEmpty()) {
        // object() also marks the picture as the most recently used.
        if (const QImage* picture = kept.object(record)) {
            if (ready) ready(key, *picture);
            return Asked::Shown;
        }
    }
    auto snapshot = std::make_shared<CImage>();
    SampleNearest(*face.image, SnapshotSide, *snapshot);
    const int asked = generation;
    ++working;
    pool.start([this, snapshot, key, record, asked] {
        // A request cancelled before its turn is not drawn; it still reports back, to free its place.
        CImage drawn;
        QImage picture;
        if (asked == generation && DrawThumbnail({snapshot.get()}, Side, drawn))
            picture = TileOf(PictureOf(drawn), Side);
        QMetaObject::invokeMethod(
            this, [this, key, record, asked, picture] { finished(key, record, asked, picture); },
            Qt::QueuedConnection);
    });
    return Asked::Drawing;
}

void CThumbnailMaker::finished(int key, const QByteArray& record, int asked, const QImage& picture) {
    --working;
    if (!picture.isNull()) {
        if (!record.isEmpty()) kept.insert(record, new QImage(picture), picture.sizeInBytes());
        if (asked == generation && ready) ready(key, picture);
    }
    if (workerFree) workerFree();
}
