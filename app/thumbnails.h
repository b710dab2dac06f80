#pragma once
// The list's thumbnails: 64-pixel pictures of faces, drawn on worker threads from small copies
// taken on the user-interface thread (so a command that changes the archive meanwhile cannot
// pull pixels from under a worker), and handed back as they are ready. Pictures are kept by the
// face's record (CRC, size and kind), so a refresh of an unchanged list draws nothing again; the
// kept pictures are bounded in bytes and the least recently used go first.
//
// Every picture is a Side x Side tile with the face fitted and centred on transparency, so rows
// of wide, tall and square faces are equally high and their names start at the same place.
#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <functional>

#include "model/image.h"

struct SFace;

class CThumbnailMaker : public QObject {
    Q_OBJECT
public:
    static constexpr int Side = 64;
    // What the kept pictures may take together: thousands of rows, a few seconds of drawing.
    static constexpr qsizetype DefaultKeptBytes = qsizetype(64) << 20;

    explicit CThumbnailMaker(QObject* parent = nullptr, qsizetype keptBytes = DefaultKeptBytes);
    ~CThumbnailMaker() override;

    // Told on the user-interface thread when the picture for `key` is ready.
    std::function<void(int key, const QImage& picture)> ready;
    // Told on the user-interface thread whenever a worker has finished a request, current or
    // not, so the caller can hand out the next ones.
    std::function<void()> workerFree;

    enum class Asked { Shown, Drawing, NothingToDraw };
    // Asks for the picture of `face` under `key` (the caller's row). A kept picture comes at once
    // (Shown); otherwise a worker draws it (Drawing). A face without pixels gives NothingToDraw.
    Asked request(int key, const SFace& face);
    // True while fewer requests are with the workers than keep them all busy: callers hand out
    // only that many, so a request not handed out yet can still be put behind newer ones.
    bool hasRoom() const;
    // Forgets the requests made so far: their pictures, should they still come, are dropped.
    void cancelRequests();
    // Waits for the workers (tests, and before the program ends).
    void waitForWorkers();

    qsizetype keptBytes() const { return kept.totalCost(); }
    qsizetype keptLimit() const { return kept.maxCost(); }
    int keptCount() const { return int(kept.count()); }

private:
    void finished(int key, const QByteArray& record, int asked, const QImage& picture);

    QThreadPool pool;
    QCache<QByteArray, QImage> kept;
    std::atomic<int> generation{0};
    int working = 0;  // requests with the workers
};

// The key a face's picture is kept under: its record's CRC, size and kind. Empty for a face
// without a record (drawn every time) or without pixels.
QByteArray ThumbnailKey(const SFace& face);
// Whether `face` has pixels to draw.
bool HasThumbnailPixels(const SFace& face);

// `image` (3 bytes per pixel, row 0 at the bottom) as a QImage the right way up.
QImage PictureOf(const CImage& image);
// `picture` centred on a transparent side x side tile (a picture larger than the tile is cut).
QImage TileOf(const QImage& picture, int side);
