#include "SoftShadow.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

namespace {

// The largest difference of one channel between two pictures of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)) });
        }
    }
    return largest;
}

} // namespace

class TestSoftShadow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The renderer the start-up is measured with, and the fallback
        // where there is no GPU.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void drawsAsTheStackedOutlines_data()
    {
        QTest::addColumn<QRectF>("shape");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("drawnRadius");

        const QColor black(0, 0, 0, 84);
        QTest::newRow("panel") << QRectF(40, 30, 120, 90) << 12.0 << 12.0 << QPointF(0, 4) << black << 12.0;
        QTest::newRow("round logo") << QRectF(50, 40, 100, 100) << 50.0 << 8.0 << QPointF() << black << 50.0;
        QTest::newRow("offset both ways")
            << QRectF(60, 50, 80, 40) << 6.0 << 16.0 << QPointF(-3, 5) << QColor(20, 60, 200, 120) << 6.0;
        // A radius past half the shorter side rounds the short sides fully.
        QTest::newRow("radius too large")
            << QRectF(40, 60, 120, 30) << 40.0 << 8.0 << QPointF() << black << 15.0;
    }

    // The nine stretched pieces show what painting the outlines over the
    // whole shape shows.
    void drawsAsTheStackedOutlines()
    {
        QFETCH(QRectF, shape);
        QFETCH(qreal, radius);
        QFETCH(qreal, blur);
        QFETCH(QPointF, offset);
        QFETCH(QColor, color);
        QFETCH(qreal, drawnRadius);

        QQuickWindow window;
        window.setColor(Qt::white);
        window.resize(200, 180);
        SoftShadow shadow(window.contentItem());
        shadow.setPosition(shape.topLeft());
        shadow.setSize(shape.size());
        shadow.setRadius(radius);
        shadow.setBlur(blur);
        shadow.setOffsetX(offset.x());
        shadow.setOffsetY(offset.y());
        shadow.setColor(color);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage drawn = window.grabWindow().convertToFormat(QImage::Format_RGB32);

        QImage expected(drawn.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter painter(&expected);
        SoftShadow::paint(&painter, shape.translated(offset), drawnRadius, blur, color);
        painter.end();
        // Blending the picture onto the window rounds once more than
        // painting straight onto it.
        QVERIFY2(largestDifference(drawn, expected) <= 2,
            qPrintable(QString::number(largestDifference(drawn, expected))));
        // And there is a shadow: the outline's colour is there below the shape.
        QVERIFY(drawn.pixelColor(shape.center().toPoint().x(), int(shape.bottom() + offset.y() + 1))
            != Qt::white);
    }

    void changingTheLookRedraws()
    {
        QQuickWindow window;
        window.setColor(Qt::white);
        window.resize(120, 120);
        SoftShadow shadow(window.contentItem());
        shadow.setPosition(QPointF(30, 30));
        shadow.setSize(QSizeF(60, 60));
        shadow.setRadius(8);
        shadow.setColor(QColor(0, 0, 0, 200));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint edge(60, 91);
        const QColor dark = window.grabWindow().pixelColor(edge);
        QVERIFY(dark.red() < 255);

        shadow.setColor(QColor(255, 0, 0, 200));
        const QColor red = window.grabWindow().pixelColor(edge);
        QCOMPARE(red.red(), 255);
        QVERIFY(red.green() < 255);

        shadow.setColor(Qt::transparent);
        QCOMPARE(window.grabWindow().pixelColor(edge), QColor(Qt::white));
    }
};

QTEST_MAIN(TestSoftShadow)
#include "tst_softshadow.moc"
