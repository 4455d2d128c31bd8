#include "LogReadingPosition.h"
#include "LogScrollKeeper.h"

#include <QCoreApplication>
#include <QTest>

// A scrolling area as the keeper sees a Flickable: 200 high over a text
// 1000 high, at the top.
class Area : public QObject {
    Q_OBJECT
    Q_PROPERTY(double contentX MEMBER contentX NOTIFY contentXChanged)
    Q_PROPERTY(double contentY MEMBER contentY NOTIFY contentYChanged)
    Q_PROPERTY(double height MEMBER height NOTIFY heightChanged)
    Q_PROPERTY(double contentHeight MEMBER contentHeight NOTIFY contentHeightChanged)

public:
    double contentX = 0;
    double contentY = 0;
    double height = 200;
    double contentHeight = 1000;

    // As the reader, or the text's layout, would.
    void set(const char *name, double value) { setProperty(name, value); }

Q_SIGNALS:
    void contentXChanged();
    void contentYChanged();
    void heightChanged();
    void contentHeightChanged();
};

// The reader's place across updates of the text, against a stand-in area:
// where the area is put back, and what is kept as the reader's place.
class TestLogScrollKeeper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_area = std::make_unique<Area>();
        m_position = std::make_unique<LogReadingPosition>();
        m_keeper = std::make_unique<LogScrollKeeper>();
        m_keeper->setArea(m_area.get());
        m_keeper->setReadingPosition(m_position.get());
    }

    void cleanup()
    {
        m_keeper.reset();
        m_position.reset();
        m_area.reset();
    }

    void restoresThePlaceAfterAnUpdate_data()
    {
        QTest::addColumn<QVariant>("place");
        QTest::addColumn<double>("trimmed");
        QTest::addColumn<double>("textHeight");
        QTest::addColumn<double>("restoredY");
        QTest::addColumn<QVariant>("kept");

        QTest::newRow("at the bottom, to the new bottom")
            << QVariant() << 0.0 << 1400.0 << 1200.0 << QVariant();
        QTest::newRow("scrolled up, stays") << QVariant(100.0) << 0.0 << 1400.0 << 100.0 << QVariant(100.0);
        QTest::newRow("lines trimmed above, lowered by their height")
            << QVariant(300.0) << 120.0 << 1000.0 << 180.0 << QVariant(180.0);
        QTest::newRow("trimmed past the place, to the top")
            << QVariant(50.0) << 120.0 << 1000.0 << 0.0 << QVariant(0.0);
        QTest::newRow("text now ends above the place, at its end: follows")
            << QVariant(700.0) << 0.0 << 600.0 << 400.0 << QVariant();
    }

    void restoresThePlaceAfterAnUpdate()
    {
        QFETCH(QVariant, place);
        QFETCH(double, trimmed);
        QFETCH(double, textHeight);
        QFETCH(double, restoredY);
        QFETCH(QVariant, kept);

        update([] {});
        QCOMPARE(m_area->contentY, 800.0);
        if (place.isValid())
            m_area->set("contentY", place.toDouble());
        QCOMPARE(m_position->offset(), place);

        update([&] {
            m_keeper->linesTrimmed(trimmed);
            m_area->set("contentHeight", textHeight);
        });
        QCOMPARE(m_area->contentY, restoredY);
        QCOMPARE(m_position->offset(), kept);
    }

    // The update's own moves are not the reader's; the reader's move before
    // the area is put back is.
    void theReadersScrollBeforeTheRestoreIsTheirPlace()
    {
        update([] {});
        m_keeper->beginUpdate();
        m_area->set("contentHeight", 1400);
        m_area->set("contentY", 0);
        QVERIFY(!m_position->offset().isValid());
        m_keeper->endUpdate();
        m_area->set("contentY", 300);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_area->contentY, 300.0);
        QCOMPARE(m_position->offset(), QVariant(300.0));
    }

    // Until the first update the area moves only as it is being built: the
    // place a reader left on an earlier visit survives that.
    void thePlaceOfAnEarlierVisitSurvivesTheBuild()
    {
        m_position->setOffset(300.0);
        m_area->set("contentHeight", 2000);
        m_area->set("contentY", 0);
        QCOMPARE(m_position->offset(), QVariant(300.0));
        update([] {});
        QCOMPARE(m_area->contentY, 300.0);
    }

    void aReaderAtTheBottomStaysThereWhenTheAreaResizes()
    {
        update([] {});
        m_area->set("height", 150);
        QCOMPARE(m_area->contentY, 850.0);
        QVERIFY(!m_position->offset().isValid());
    }

private:
    // One update of the text, then the step in which the area is put back.
    template<class Change> void update(Change change)
    {
        m_keeper->beginUpdate();
        change();
        m_keeper->endUpdate();
        QCoreApplication::sendPostedEvents();
    }

    std::unique_ptr<Area> m_area;
    std::unique_ptr<LogReadingPosition> m_position;
    std::unique_ptr<LogScrollKeeper> m_keeper;
};

QTEST_GUILESS_MAIN(TestLogScrollKeeper)
#include "tst_logscrollkeeper.moc"
