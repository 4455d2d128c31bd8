/*
 * Checks that message box alerts answer through futures without blocking the caller, and that a
 * future ends cancelled when its box goes away unanswered. A test typically raises an alert, finds
 * its QMessageBox with waitForBox, acts on the box and then looks at the future. Visible alerts
 * are shared by the whole process, whichever window they belong to, so a test must leave none
 * behind; cleanup checks this before the next one starts. The later tests cover which window a box
 * sits over as windows appear, hide, shrink or are destroyed.
 */
#include "MessageBoxAlerts.h"
#include "VisibleAlerts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

// A widget has no QWindow until its native window is created, so null means either that or a box
// standing on its own. Callers that expect null therefore check isVisible() too.
QWindow *transientParentOf(QMessageBox *box)
{
    return box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
}

} // namespace

class TestAlerts : public QObject {
    Q_OBJECT

private:
    // The window alerts belong to, on screen.
    struct Fixture {
        // Declared before alerts so that it is destroyed after them: alerts holds a pointer to it
        // from setWindow.
        QWindow window;
        MessageBoxAlerts alerts;

        Fixture()
        {
            window.resize(400, 300);
            window.show();
            alerts.setWindow(&window);
        }
        // Runs when a failed check returns early as well, so the next test's waitForBox does not
        // pick up an old box.
        ~Fixture() { alerts.closeAll(); }
    };

    // Runs the event loop until an alert is visible and returns the first, or null after
    // qWaitFor's default of five seconds. Callers have just one alert open, so which comes first
    // does not matter.
    static QMessageBox *waitForBox()
    {
        QMessageBox *box = nullptr;
        const bool shown = QTest::qWaitFor([&box] {
            const auto boxes = visibleAlerts();
            box = boxes.isEmpty() ? nullptr : boxes.first();
            return box != nullptr;
        });
        return shown ? box : nullptr;
    }

private Q_SLOTS:
    // Runs after each test and each data row, when the test's own objects are already destroyed.
    void cleanup() { QTRY_VERIFY(visibleAlerts().isEmpty()); }

    void warningFinishesWhenDismissed()
    {
        Fixture f;
        QFuture<void> done = f.alerts.warning(QStringLiteral("启动项设置失败"), QStringLiteral("details"));
        // Returned at once: no nested event loop ran.
        QVERIFY(!done.isFinished());
        QMessageBox *box = waitForBox();
        QVERIFY(box);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->text(), QStringLiteral("启动项设置失败"));
        QCOMPARE(box->informativeText(), QStringLiteral("details"));
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), QStringLiteral("好")); // Chinese whatever the system says
        QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        QTRY_VERIFY(done.isFinished());
        // A cancelled future counts as finished too, so this is the check that tells a real answer
        // from a box that merely went away.
        QVERIFY(!done.isCanceled());
    }

    // Titles and messages carry names from the service and the user.
    void textsAreShownAsWritten()
    {
        Fixture f;
        // Both texts look like HTML. A QLabel left at its default, Qt::AutoText, would guess rich
        // text and render the tags in place of showing them.
        const QString title = QStringLiteral("<b>删除</b> <img src=http://127.0.0.1/n>");
        const QString message = QStringLiteral("<i>blog</i> ‹测试> <a href=x>x</a>");
        f.alerts.warning(title, message);
        QMessageBox *box = waitForBox();
        QVERIFY(box);
        QStringList shown;
        for (const QLabel *label : box->findChildren<QLabel *>()) {
            if (label->text() != title && label->text() != message)
                continue;
            shown.append(label->text());
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // Without this count the loop would also pass when no label held either text.
        QCOMPARE(shown.size(), 2);
        box->buttons().first()->click();
    }

    void criticalAnswersWithTheButtonChosen()
    {
        Fixture f;
        QFuture<int> answer = f.alerts.critical(QStringLiteral("守护进程启动失败"), QStringLiteral("text"),
            { QStringLiteral("重试"), QStringLiteral("忽略"), QStringLiteral("终止") });
        QMessageBox *box = waitForBox();
        QVERIFY(box);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->buttons().size(), 3);
        // Found by its text because QMessageBox orders buttons by role, so a position in buttons()
        // need not be the position in the list passed to critical.
        QAbstractButton *ignore = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QStringLiteral("忽略"))
                ignore = button;
        }
        QVERIFY(ignore);
        QTest::mouseClick(ignore, Qt::LeftButton);
        QTRY_VERIFY(answer.isFinished());
        // The answer is the index in the list passed to critical, counted from 0: 忽略 is the second
        // of three, so 1.
        QCOMPARE(answer.result(), 1);
    }

    void boxDestroyedUnansweredCancels()
    {
        Fixture f;
        QFuture<void> done = f.alerts.warning(QStringLiteral("t"), QStringLiteral("m"));
        QMessageBox *box = waitForBox();
        QVERIFY(box);
        // The checks that follow do not wait, so the future has to end during the deletion itself,
        // with no event loop pass in between.
        delete box;
        QVERIFY(done.isFinished());
        QVERIFY(done.isCanceled());
    }

    // Quitting closes every alert, of every window, and whoever waits on
    // one never hears an answer.
    void closeAllDropsEveryPendingAnswer()
    {
        Fixture f;
        QWindow other;
        other.show();
        const std::unique_ptr<Alerts> otherAlerts = f.alerts.over(&other);
        QObject receiver;
        int acted = 0;
        QFuture<int> answer = f.alerts.critical(QStringLiteral("守护进程启动失败"), QString(),
            { QStringLiteral("重试"), QStringLiteral("忽略"), QStringLiteral("终止") });
        // Both continuations raise the same counter, so it would show 1 or 2 if closing were taken
        // for an answer to either alert. A cancelled future does not run its continuation.
        auto followUp = answer.then(&receiver, [&acted](int) { ++acted; });
        QFuture<void> otherDone = otherAlerts->warning(QStringLiteral("其他"), QString());
        auto otherFollowUp = otherDone.then(&receiver, [&acted] { ++acted; });
        QTRY_COMPARE(visibleAlerts().size(), 2);

        // Nothing here waits either: boxes of both windows must be gone and both futures cancelled
        // by the time closeAll returns.
        otherAlerts->closeAll(); // from any window's alerts
        QVERIFY(visibleAlerts().isEmpty());
        QVERIFY(answer.isCanceled());
        QVERIFY(otherDone.isCanceled());
        // Gives a continuation that was queued by mistake time to run before the counter is read.
        QTest::qWait(50);
        QCOMPARE(acted, 0);
    }

    void alertsWaitForTheirWindow()
    {
        MessageBoxAlerts alerts;
        QFuture<void> done = alerts.warning(QStringLiteral("通知权限被禁用"), QString());
        // Time for a box to appear too early. The alert has to be held and not dropped, since
        // setWindow below must bring it up.
        QTest::qWait(50);
        QVERIFY(visibleAlerts().isEmpty());

        QWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        alerts.setWindow(&window);
        QMessageBox *box = waitForBox();
        QVERIFY(box);
        QCOMPARE(transientParentOf(box), &window);
        // There is no Fixture here, so the test closes its box itself while the window still
        // exists.
        alerts.closeAll();
    }

    // Over the window while it is on screen; on its own while the window is
    // hidden (tray only) or minimised, which would take it down too.
    void transientOnlyWhileTheWindowIsOnScreen_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("hidden") << QStringLiteral("hidden");
        QTest::newRow("minimised") << QStringLiteral("minimised");
    }

    void transientOnlyWhileTheWindowIsOnScreen()
    {
        QFETCH(QString, state);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.alerts.warning(QStringLiteral("t"), QString());
        QMessageBox *box = waitForBox();
        QVERIFY(box);
        QCOMPARE(transientParentOf(box), &f.window);

        if (state == QLatin1String("hidden"))
            f.window.hide();
        else
            f.window.showMinimized();
        // Both conditions are tried together: a moment in which the box is hidden or still has its
        // old parent is tolerated, but it must settle visible and without a parent.
        QTRY_VERIFY(box->isVisible() && !transientParentOf(box));

        f.window.showNormal();
        QTRY_VERIFY(box->isVisible() && transientParentOf(box) == &f.window);
        // Changing the parent must keep the one alert and not open a second.
        QCOMPARE(visibleAlerts().size(), 1);
    }

    void anotherWindowsAlertsBelongToItAndCloseWithIt()
    {
        Fixture f;
        auto other = std::make_unique<QWindow>();
        other->show();
        QVERIFY(QTest::qWaitForWindowExposed(other.get()));
        const std::unique_ptr<Alerts> otherAlerts = f.alerts.over(other.get());
        QFuture<void> done = otherAlerts->warning(QStringLiteral("创建隧道"), QString());
        QMessageBox *box = waitForBox();
        QVERIFY(box);
        QCOMPARE(transientParentOf(box), other.get());

        // Destroys the window while otherAlerts still exists. The future must be cancelled at
        // once, whereas the box may take some event loop passes to disappear.
        other.reset();
        QVERIFY(done.isCanceled());
        QTRY_VERIFY(visibleAlerts().isEmpty());
    }
};

// Message boxes are widgets, so this needs the full QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestAlerts)
#include "tst_alerts.moc"
