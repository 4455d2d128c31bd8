#include "MessageBoxAlerts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

class TestAlerts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void warningFinishesWhenDismissed()
    {
        MessageBoxAlerts alerts;
        QFuture<void> done = alerts.warning(QStringLiteral("启动项设置失败"), QStringLiteral("details"));
        // Returned at once: no nested event loop ran.
        QVERIFY(!done.isFinished());
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->text(), QStringLiteral("启动项设置失败"));
        QCOMPARE(box->informativeText(), QStringLiteral("details"));
        QCOMPARE(box->buttons().size(), 1);
        QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        QTRY_VERIFY(done.isFinished());
    }

    void criticalAnswersWithTheButtonChosen()
    {
        MessageBoxAlerts alerts;
        QFuture<int> answer = alerts.critical(QStringLiteral("守护进程启动失败"), QStringLiteral("text"),
                                              { QStringLiteral("重试"), QStringLiteral("忽略"), QStringLiteral("终止") });
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->buttons().size(), 3);
        QAbstractButton *ignore = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QStringLiteral("忽略"))
                ignore = button;
        }
        QVERIFY(ignore);
        QTest::mouseClick(ignore, Qt::LeftButton);
        QTRY_VERIFY(answer.isFinished());
        QCOMPARE(answer.result(), 1);
    }

    void boxDestroyedUnansweredStillFinishes()
    {
        MessageBoxAlerts alerts;
        QFuture<void> done = alerts.warning(QStringLiteral("t"), QStringLiteral("m"));
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())));
        delete box;
        QVERIFY(done.isFinished());
    }
};

QTEST_MAIN(TestAlerts)
#include "tst_alerts.moc"
