// Pictures kept on disk between starts: the same pixels back, drawn again when the key, the
// number asked or the file itself is not what was written.
#include "platform/ui/picturecache.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Semi-transparent edges and text: what a careless round trip (straight alpha) would change.
std::vector<QPixmap> drawSet(int n) {
    // The number i changes both the fill colour and the digit drawn, so no two pictures of a set
    // are alike and a mix-up of their order would show. Picture 0 is filled with (0, 120, 200,
    // alpha 90), picture 2 with (20, 120, 200, alpha 110).
    std::vector<QPixmap> set;
    for (int i = 0; i < n; ++i) {
        QPixmap p(32, 32);
        // A new QPixmap has undefined content. Without this fill the pixels around the rectangle
        // could differ from one call to the next, and the comparisons with a fresh set would fail.
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(10 * i, 120, 200, 90 + 10 * i));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(1.5, 4.5, 29, 21), 4, 4);
        painter.setPen(QColor(255, 255, 255, 200));
        painter.drawText(p.rect(), Qt::AlignCenter, QString::number(i));
        set.push_back(p);
    }
    return set;
}

// The location is asked for on each call, so the list follows the XDG_CACHE_HOME that init() has
// set. A folder that does not exist yet gives an empty list.
QStringList cacheFiles() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .entryList({QStringLiteral("pictures-*")}, QDir::Files);
}

}  // namespace

class TestPictureCache : public QObject {
    Q_OBJECT

private slots:
    void init();
    void samePixelsBackWithoutDrawing();
    void anotherKeyDrawsAgain();
    void anotherCountDrawsAgain();
    void damagedFileDrawsAgain();
    void unwritableFolderOnlyDraws();

private:
    // One folder serves the whole run; init() empties it before each test.
    QTemporaryDir cache_;
};

void TestPictureCache::init() {
    QVERIFY(cache_.isValid());
    // This removes the folder itself as well as its content, so the next line has to create it
    // again. A set left by an earlier test would otherwise be found and the draw counts would be
    // off.
    QDir(cache_.path()).removeRecursively();
    QDir().mkpath(cache_.path());
    // Set for each test, because unwritableFolderOnlyDraws() leaves the variable pointing at a
    // file.
    qputenv("XDG_CACHE_HOME", cache_.path().toUtf8());
}

void TestPictureCache::samePixelsBackWithoutDrawing() {
    int drawn = 0;
    const auto draw = [&] {
        ++drawn;
        return drawSet(3);
    };
    const std::vector<QPixmap> first = ui::cachedPictures("prueba", "k", 3, draw);
    QCOMPARE(drawn, 1);
    QCOMPARE(cacheFiles().size(), 1);
    // Same name, key and number: the counter staying at 1 is the proof that these pictures were
    // not drawn.
    const std::vector<QPixmap> second = ui::cachedPictures("prueba", "k", 3, draw);
    QCOMPARE(drawn, 1);
    QCOMPARE(second.size(), size_t(3));
    // Calls drawSet() directly, so the counter is left alone.
    const std::vector<QPixmap> expected = drawSet(3);
    for (size_t i = 0; i < second.size(); ++i) {
        QCOMPARE(second[i].size(), expected[i].size());
        QCOMPARE(second[i].devicePixelRatio(), expected[i].devicePixelRatio());
        // Comparing two QImages also compares their formats, and a picture read back may have
        // another one than a drawn one. Both sides are brought to premultiplied ARGB so that only
        // the pixels count.
        QCOMPARE(second[i].toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 expected[i].toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(first[i].toImage(), expected[i].toImage());
    }
}

void TestPictureCache::anotherKeyDrawsAgain() {
    int drawn = 0;
    const auto draw = [&] {
        ++drawn;
        return drawSet(2);
    };
    // Three different pairs of name and key, so three drawings; the repeated pair after them adds
    // none.
    ui::cachedPictures("prueba", "Fusion|Liberation Sans", 2, draw);
    ui::cachedPictures("otra", "Fusion|Liberation Sans", 2, draw);
    ui::cachedPictures("prueba", "Windows|Liberation Sans", 2, draw);
    QCOMPARE(drawn, 3);
    ui::cachedPictures("prueba", "Windows|Liberation Sans", 2, draw);
    QCOMPARE(drawn, 3);
    // a set of another look replaces the set of that name; other names stay
    QCOMPARE(cacheFiles().size(), 2);
    ui::cachedPictures("otra", "Fusion|Liberation Sans", 2, draw);
    QCOMPARE(drawn, 3);
}

void TestPictureCache::anotherCountDrawsAgain() {
    int drawn = 0;
    ui::cachedPictures("prueba", "k", 2, [&] {
        ++drawn;
        return drawSet(2);
    });
    // Two pictures are kept and four are asked for under the same name and key: the short set must
    // not be handed back, nor only topped up without drawing.
    const std::vector<QPixmap> more = ui::cachedPictures("prueba", "k", 4, [&] {
        ++drawn;
        return drawSet(4);
    });
    QCOMPARE(drawn, 2);
    QCOMPARE(more.size(), size_t(4));
}

void TestPictureCache::damagedFileDrawsAgain() {
    int drawn = 0;
    const auto draw = [&] {
        ++drawn;
        return drawSet(3);
    };
    ui::cachedPictures("prueba", "k", 3, draw);
    const QStringList files = cacheFiles();
    // Also guards files.first() below, which must not be called on an empty list.
    QCOMPARE(files.size(), 1);
    QFile f(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                .filePath(files.first()));
    // ReadWrite keeps the content; WriteOnly would empty the file, and the test is about one whose
    // beginning is still as written.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.resize(f.size() / 2));
    f.close();
    const std::vector<QPixmap> again = ui::cachedPictures("prueba", "k", 3, draw);
    QCOMPARE(drawn, 2);
    QCOMPARE(again.size(), size_t(3));
    // The last picture is the one checked, as its data would be the likeliest to fall in the lost
    // half.
    QCOMPARE(again[2].toImage(), drawSet(3)[2].toImage());
}

void TestPictureCache::unwritableFolderOnlyDraws() {
    // the cache folder's place is a file: nothing can be written under it
    QFile blocker(QDir(cache_.path()).filePath(QStringLiteral("bloqueo")));
    // Opening for writing is enough to create the file, empty.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CACHE_HOME", blocker.fileName().toUtf8());
    int drawn = 0;
    const auto draw = [&] {
        ++drawn;
        return drawSet(2);
    };
    QCOMPARE(ui::cachedPictures("prueba", "k", 2, draw).size(), size_t(2));
    QCOMPARE(ui::cachedPictures("prueba", "k", 2, draw).size(), size_t(2));
    // Each call drew its own set, so failing to write costs a drawing and nothing is remembered
    // from the first call.
    QCOMPARE(drawn, 2);
}

// QPixmap needs a GUI application, which this main creates.
QTEST_MAIN(TestPictureCache)
#include "tst_picturecache.moc"
