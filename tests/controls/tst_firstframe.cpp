#include "FirstFrame.h"
#include "QmlImports.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// Parts that wait for the first frame are built after it, never inside it,
// and an item that comes to a window which has drawn is told at once.
class TestFirstFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void waitingPartsFollowTheFirstFrame();

private:
    QQuickItem *create(const char *qml);

    QQmlEngine m_engine;
};

QQuickItem *TestFirstFrame::create(const char *qml)
{
    QQmlComponent component(&m_engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test.qml")));
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item)
        qWarning("%s", qPrintable(component.errorString()));
    return item;
}

void TestFirstFrame::waitingPartsFollowTheFirstFrame()
{
    QmlImports::setUp(m_engine);
    const char *qml = "import QtQuick\nimport Orvane.Controls\n"
                      "Loader { active: FirstFrame.shown; sourceComponent: Item { objectName: \"late\" } }";
    QQuickWindow window;
    FirstFrame::watch(&window);
    std::unique_ptr<QQuickItem> early(create(qml));
    QVERIFY(early);
    early->setParentItem(window.contentItem());
    // Whether the waiting part was there when the first frame was drawn.
    bool builtBeforeTheFrame = true;
    connect(
        &window, &QQuickWindow::beforeSynchronizing, early.get(),
        [&] { builtBeforeTheFrame = early->property("item").value<QObject *>() != nullptr; },
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    QVERIFY(!early->property("active").toBool());

    window.resize(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(FirstFrame::hasShown(&window));
    QVERIFY(!builtBeforeTheFrame);
    QVERIFY(early->property("item").value<QObject *>());

    std::unique_ptr<QQuickItem> late(create(qml));
    QVERIFY(!late->property("active").toBool());
    late->setParentItem(window.contentItem());
    QVERIFY(late->property("active").toBool());

    // Leaving the window for a moment keeps what was built.
    late->setParentItem(nullptr);
    QVERIFY(late->property("active").toBool());
}

QTEST_MAIN(TestFirstFrame)
#include "tst_firstframe.moc"
