/*
 * Checks the three steps from a symbol's name to its picture: finding the SVG for the name,
 * painting it in a chosen colour, and sharing the finished image. The path lookup and the cache
 * are called directly, and the icon item is painted into an image, so no test needs a window. A
 * name without an icon gives an empty path and a null image.
 */
#include "SymbolIcon.h"
#include "SymbolIconCache.h"
#include "SymbolIconPath.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

class TestSymbolIcon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everySymbolTheViewsUseHasAnIcon_data();
    void everySymbolTheViewsUseHasAnIcon();
    void unknownSymbolHasNoIcon();
    void drawsInTheGivenColour();
    void oneDrawingPerLook();
};

void TestSymbolIcon::everySymbolTheViewsUseHasAnIcon_data()
{
    QTest::addColumn<QString>("symbol");
    // A symbol newly used by a view needs its name added here to be covered.
    for (const char *symbol : { "plus", "arrow.clockwise", "checkmark", "arrow.up.arrow.down",
             "line.3.horizontal.decrease", "line.3.horizontal.decrease.circle.fill", "star", "star.fill",
             "trash", "pencil", "doc.on.doc", "xmark.circle.fill", "info.circle", "arrow.up", "arrow.down",
             "link", "questionmark.circle", "server.rack", "doc.text", "gearshape", "checkmark.circle.fill",
             "exclamationmark.triangle", "square.and.arrow.down", "chevron.down" })
        QTest::newRow(symbol) << QString::fromLatin1(symbol);
}

void TestSymbolIcon::everySymbolTheViewsUseHasAnIcon()
{
    QFETCH(QString, symbol);
    const QString path = symbolIconPath(symbol);
    QVERIFY(!path.isEmpty());
    // A path alone does not prove that the file exists or parses, so the SVG is loaded too.
    QSvgRenderer renderer(path);
    QVERIFY2(renderer.isValid(), qPrintable(path));
}

void TestSymbolIcon::unknownSymbolHasNoIcon()
{
    QVERIFY(symbolIconPath(QStringLiteral("no.such.symbol")).isEmpty());
}

void TestSymbolIcon::drawsInTheGivenColour()
{
    SymbolIcon icon;
    icon.setSymbol(QStringLiteral("star.fill"));
    icon.setColor(QColor(200, 40, 10));
    icon.setSize(QSizeF(24, 24));

    // The image has an alpha channel and starts transparent, so an unpainted corner can be told
    // from a painted one.
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter);
    painter.end();

    // The star's middle is solid, its corner empty.
    QCOMPARE(image.pixelColor(12, 12), QColor(200, 40, 10));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
}

// Icons of the same symbol, size and colour share one picture; any of the
// three differing gives another.
void TestSymbolIcon::oneDrawingPerLook()
{
    const auto star = [](QSizeF size, qreal ratio, QColor colour) {
        return SymbolIconCache::image(QStringLiteral("star.fill"), size, ratio, colour);
    };
    const QImage first = star({ 12, 12 }, 1, Qt::white);
    QVERIFY(!first.isNull());
    // Copies of a QImage that share their data have the same cache key, so equal keys show that
    // nothing was drawn anew.
    QCOMPARE(star({ 12, 12 }, 1, Qt::white).cacheKey(), first.cacheKey());
    QVERIFY(star({ 12, 12 }, 1, Qt::red).cacheKey() != first.cacheKey());
    // The size is in logical units: 12 by 12 at a ratio of 2 gives 24 by 24 pixels.
    QCOMPARE(star({ 12, 12 }, 2, Qt::white).size(), QSize(24, 24));
    QVERIFY(SymbolIconCache::image(QStringLiteral("no.such.symbol"), { 12, 12 }, 1, Qt::white).isNull());
    QVERIFY(star({ 0, 12 }, 1, Qt::white).isNull());
}

QTEST_MAIN(TestSymbolIcon)
#include "tst_symbolicon.moc"
