/*
 * Checks the colours and animation durations the views take from the theme, and that they follow
 * its dark and reduced-motion settings. The table-driven tests read each value by property name
 * from a theme that belongs to no engine, switching the setting on and back off. The last test
 * loads QML bound to an engine's theme, so it also shows that a change made in C++ reaches the
 * bindings.
 */
#include "Theme.h"
#include "ViewFixture.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// Reads the theme the way the views do, so a missing change signal shows.
const QByteArray reader = R"(
import QtQuick
import Orvane.Controls

Item {
    property color window: Theme.window
    property color placeholderText: Theme.placeholderText
    property int pageFade: Theme.pageFadeDuration
}
)";

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void coloursFollowDarkAppearance_data();
    void coloursFollowDarkAppearance();
    void durationsAreZeroWhileMotionIsReduced_data();
    void durationsAreZeroWhileMotionIsReduced();
    void viewsFollowTheEnginesTheme();
};

void TestTheme::coloursFollowDarkAppearance_data()
{
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<QColor>("light");
    QTest::addColumn<QColor>("dark");
    // The role is both the row's name and the property that is read, so it must match the theme's
    // property exactly.
    const auto row = [](const char *role, const char *light, const char *dark) {
        QTest::newRow(role) << QByteArray(role) << QColor::fromString(QLatin1StringView(light))
                            << QColor::fromString(QLatin1StringView(dark));
    };
    row("window", "#ececee", "#1e1e21");
    row("windowText", "#1d1d1f", "#ececee");
    row("text", "#1d1d1f", "#ececee");
    // With eight digits the alpha comes first: #80000000 is black at alpha 128 of 255, and
    // #8cffffff is white at alpha 140.
    row("placeholderText", "#80000000", "#8cffffff");
    row("base", "#fbfbfc", "#2b2b2f");
    row("alternateBase", "#f2f2f4", "#323237");
    row("button", "#f8f8f9", "#3a3a40");
    row("buttonText", "#1d1d1f", "#ececee");
    row("light", "#ffffff", "#505056");
    row("midlight", "#f0f0f2", "#444449");
    row("mid", "#c8c8cc", "#4a4a50");
    row("darkShade", "#9a9aa0", "#18181b");
    row("shadow", "#000000", "#000000");
    row("highlight", "#2f7fd6", "#3a8ee6");
    row("highlightedText", "#ffffff", "#ffffff");
    row("link", "#1f6fd0", "#5aa9ff");
    row("toolTipBase", "#fbfbfc", "#2b2b2f");
    row("toolTipText", "#1d1d1f", "#ececee");
}

void TestTheme::coloursFollowDarkAppearance()
{
    QFETCH(QByteArray, role);
    QFETCH(QColor, light);
    QFETCH(QColor, dark);
    Theme theme(nullptr);
    QCOMPARE(theme.property(role).value<QColor>(), light);
    theme.setDark(true);
    QCOMPARE(theme.property(role).value<QColor>(), dark);
    // Going back to light must restore the first colour, so nothing of the dark set may stick.
    theme.setDark(false);
    QCOMPARE(theme.property(role).value<QColor>(), light);
}

void TestTheme::durationsAreZeroWhileMotionIsReduced_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("milliseconds");
    // The number is the duration with motion allowed, which is how a new theme starts. With motion
    // reduced, every row must read 0.
    QTest::newRow("page fade") << QByteArray("pageFadeDuration") << 100;
    QTest::newRow("tab button hover") << QByteArray("tabHoverDuration") << 250;
    QTest::newRow("tab button change") << QByteArray("tabChangeDuration") << 200;
    QTest::newRow("toolbar icon highlight") << QByteArray("iconHighlightDuration") << 100;
    QTest::newRow("notice toast fade") << QByteArray("toastFadeDuration") << 300;
    QTest::newRow("toolbar icon settle") << QByteArray("iconSettleDuration") << 350;
    QTest::newRow("popup fade") << QByteArray("popupFadeDuration") << 100;
}

void TestTheme::durationsAreZeroWhileMotionIsReduced()
{
    QFETCH(QByteArray, name);
    QFETCH(int, milliseconds);
    Theme theme(nullptr);
    QCOMPARE(theme.property(name).toInt(), milliseconds);
    theme.setReduceMotion(true);
    QCOMPARE(theme.property(name).toInt(), 0);
    theme.setReduceMotion(false);
    QCOMPARE(theme.property(name).toInt(), milliseconds);
}

void TestTheme::viewsFollowTheEnginesTheme()
{
    // Set up before the engine has loaded anything, as the application
    // does.
    ViewFixture view;
    // The reference is taken before any QML is loaded and used throughout, so the theme must stay
    // the same object. The address check after loading confirms that the views did not get another
    // one.
    Theme &theme = view.theme();
    theme.setDark(true);
    QQuickItem *item = view.loadText(reader);
    QVERIFY(item);
    QCOMPARE(&view.theme(), &theme);
    QCOMPARE(item->property("window").value<QColor>(), QColor(0x1e, 0x1e, 0x21));
    // Here the alpha comes last, so this is the same colour as #8cffffff in the table above.
    QCOMPARE(item->property("placeholderText").value<QColor>(), QColor(0xff, 0xff, 0xff, 0x8c));
    QCOMPARE(item->property("pageFade").toInt(), 100);

    // Later changes reach every binding, and signal only real changes.
    QSignalSpy darkChanged(&theme, &Theme::darkChanged);
    theme.setDark(false);
    // The second call sets the value the theme already has and must not signal, so the count stays
    // at 1.
    theme.setDark(false);
    QCOMPARE(darkChanged.count(), 1);
    QCOMPARE(item->property("window").value<QColor>(), QColor(0xec, 0xec, 0xee));
    QSignalSpy reduceMotionChanged(&theme, &Theme::reduceMotionChanged);
    theme.setReduceMotion(true);
    theme.setReduceMotion(true);
    QCOMPARE(reduceMotionChanged.count(), 1);
    // The binding read 100 after loading and now reads 0, though the QML was not loaded again.
    QCOMPARE(item->property("pageFade").toInt(), 0);

    // Each engine has a theme of its own.
    ViewFixture other;
    QVERIFY(&other.theme() != &theme);
    // The first theme still has reduced motion on at this point, so false here shows that the
    // setting is not shared between engines.
    QVERIFY(!other.theme().reduceMotion());
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
