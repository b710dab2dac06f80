#pragma once
// The list's thumbnails: 64-pixel pictures of faces, drawn on worker threads from small copies
// taken on the user-interface thread (so a command that changes the archive meanwhile cannot
// pull pixels from under a worker), and handed back as they are ready. Pictures are kept by the
// face's record (CRC, size and kind), so a refresh of an unchanged list draws nothing again.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>

#include "model/image.h"

struct SFace;

class CThumbnailMaker : public QObject {
    Q_OBJECT
public:
    static constexpr int Side = 64;

    explicit CThumbnailMaker(QObject* parent = nullptr);
    ~CThumbnailMaker() override;

    // Told on the user-interface thread when the picture for `key` is ready.
    std::function<void(int key, const QImage& picture)> ready;

    // Asks for the picture of `face` under `key` (the caller's row). A picture made already
    // comes at once; otherwise a worker draws it.
    void request(int key, const SFace& face);
    // Forgets the requests made so far: their pictures, should they still come, are dropped.
    void cancelRequests();
    // Waits for the workers (tests, and before the program ends).
    void waitForWorkers();

private:
    QThreadPool pool;
    QHash<QByteArray, QImage> made;
    int generation = 0;
};

// `image` (3 bytes per pixel, row 0 at the bottom) as a QImage the right way up.
QImage PictureOf(const CImage& image);
