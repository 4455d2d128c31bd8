/*
 * Paints a VectorImage straight into an off-screen QImage, without a window or a scene, and checks
 * the pixels. The tests compare the whole image with an expected one or probe single points for
 * opacity.
 */
#include "VectorImage.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

namespace {

const QUrl logo(QStringLiteral("qrc:/orvane/Logo.svg"));

QImage paintedAt(VectorImage &item, const QSize &size)
{
    item.setSize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without this neither the comparisons nor the alpha
    // checks would mean anything.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

} // namespace

class TestVectorImage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The picture keeps its own colours, as Image showed it.
    void drawsThePictureAsItIs()
    {
        VectorImage item;
        item.setSource(logo);
        const QImage painted = paintedAt(item, QSize(116, 116));

        QImage expected(116, 116, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        QSvgRenderer(QStringLiteral(":/orvane/Logo.svg")).render(&painter, QRectF(0, 0, 116, 116));
        painter.end();
        QCOMPARE(painted, expected);
        // Two blank images would be equal as well; an opaque centre shows that something was
        // drawn.
        QCOMPARE(painted.pixelColor(58, 58).alpha(), 255);
    }

    // A square picture in a wide item is centred at the item's height.
    void keepsTheAspectRatio()
    {
        VectorImage item;
        item.setSource(logo);
        const QImage painted = paintedAt(item, QSize(200, 100));
        // In a 200 × 100 item the picture is 100 × 100 and spans x from 50 to 150, so 100 lies
        // inside it and 20 and 180 lie outside.
        QCOMPARE(painted.pixelColor(100, 50).alpha(), 255);
        QCOMPARE(painted.pixelColor(20, 50).alpha(), 0);
        QCOMPARE(painted.pixelColor(180, 50).alpha(), 0);
    }

    void unreadableSourceDrawsNothing()
    {
        VectorImage item;
        // Must be announced before setSource(); the test also fails if the message does not come.
        QTest::ignoreMessage(QtWarningMsg, "VectorImage: cannot read \"qrc:/no/such.svg\"");
        item.setSource(QUrl(QStringLiteral("qrc:/no/such.svg")));
        const QImage painted = paintedAt(item, QSize(20, 20));
        QImage empty(20, 20, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        QCOMPARE(painted, empty);
    }
};

QTEST_MAIN(TestVectorImage)
#include "tst_vectorimage.moc"
