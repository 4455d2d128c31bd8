/*
 * Checks how the log text is kept up to date: which edits reach the document, and what they do to
 * scrolling, selection and links. Each change of the document is recorded in m_changes, so a test
 * can tell a small edit at either end from a rebuild of the whole text. The usual course is
 * append(), settle(), note the state, change something, settle() again and compare. A valid
 * lastScrollOffset() is the place of a reader who scrolled up, and an invalid one means that the
 * view follows the end.
 */
#include "LogTextAreaFixture.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// One contentsChange signal: at position, removed characters gave way to added ones.
struct Change {
    int position;
    int removed;
    int added;
};

} // namespace

// The log text against a real TextEdit and its document, in a Flickable 200
// high: what each kind of change does to the text and to the reader's place.
class TestLogTextView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void appendAddsLinesAtTheEnd();
    void trimAtTheBoundDeletesOnlyLeadingLines();
    void fontChangeRebuilds();
    void wrapToggleKeepsTheText();
    void otherSourceRebuilds();
    void readerScrolledUpKeepsTheFirstVisibleLineAcrossATrim();
    void readerAtTheBottomFollows();
    void readerScrollingDuringAnUpdateKeepsThePlace();
    void fivePointRule_data();
    void fivePointRule();
    void readerAtTheBottomStaysThereOnResize();
    void selectionSurvivesAnAppend();
    void selectionIsClampedOnARebuild();
    void selectionStaysOnItsCharactersAcrossATrim_data();
    void selectionStaysOnItsCharactersAcrossATrim();
    void trimTakesWholeLinesWithLineBreaksInside();
    void copyLinkCopies();
    void openLinkHandsTheAddressOn_data();
    void openLinkHandsTheAddressOn();

private:
    void append(int count, const QString &source = QStringLiteral("Service"));
    void settle();
    QStringList lines() const;
    QString lineAt(double contentY) const;
    double bottom() const;
    void scrollTo(double contentY);

    // Owns the window; the pointers below lead into it and are good only until cleanup().
    std::unique_ptr<LogTextAreaFixture> m_fixture;
    QQuickItem *m_textEdit = nullptr;
    QQuickItem *m_flickable = nullptr;
    LogTextView *m_text = nullptr;
    QTextDocument *m_document = nullptr;
    QList<Change> m_changes;
    // Number of the last line appended in this test. It runs across sources, so the number in a
    // line tells when it was added.
    int m_serial = 0;
};

void TestLogTextView::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_fixture = std::make_unique<LogTextAreaFixture>();
    m_fixture->load();
    // A failed check inside load() leaves only load(). Without this test the pointers below would
    // be taken from a view that did not load.
    if (QTest::currentTestFailed())
        return;
    m_textEdit = m_fixture->text;
    m_flickable = m_fixture->area;
    m_text = m_fixture->textView;
    m_document = m_fixture->text->document();
    // Connected anew for each test because each has its own document; the connection ends with it.
    connect(m_document, &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        m_changes.append({ position, removed, added });
    });
    m_serial = 0;
    settle();
}

void TestLogTextView::cleanup()
{
    // The record is emptied after the fixture is gone, so nothing reported on the way out is left
    // for the next test.
    m_fixture.reset();
    m_changes.clear();
}

void TestLogTextView::append(int count, const QString &source)
{
    for (int i = 0; i < count; ++i)
        m_fixture->append(QStringLiteral("line %1").arg(++m_serial), source);
}

void TestLogTextView::settle()
{
    m_fixture->settle();
}

// An empty document gives one empty string here, not an empty list.
QStringList TestLogTextView::lines() const
{
    return m_document->toPlainText().split(u'\n');
}

// The line at the top of the visible area when it is scrolled to contentY.
QString TestLogTextView::lineAt(double contentY) const
{
    // Turns a scroll position into document coordinates: the padding is taken off, and one pixel
    // is added to land inside the line and not on the edge between two. The fuzzy hit gives the
    // nearest position even where there is no text.
    const double padding = m_textEdit->property("padding").toDouble();
    const int position
        = m_document->documentLayout()->hitTest(QPointF(1, contentY - padding + 1), Qt::FuzzyHit);
    return m_document->findBlock(position).text();
}

// Has to be asked again after each change, as it moves with the height of the text and of the
// area.
double TestLogTextView::bottom() const
{
    return m_flickable->property("contentHeight").toDouble() - m_flickable->height();
}

// As the reader would: the view records the place itself.
void TestLogTextView::scrollTo(double contentY)
{
    m_flickable->setProperty("contentY", contentY);
}

void TestLogTextView::appendAddsLinesAtTheEnd()
{
    append(3);
    settle();
    const QStringList before = lines();
    QCOMPARE(before.size(), 3);
    QVERIFY(before[2].endsWith(QStringLiteral(" I Service line 3")));
    // characterCount() includes the separator that ends the last paragraph, so one less is the
    // length of the text.
    const int length = m_document->characterCount() - 1;
    m_changes.clear();

    append(2);
    settle();
    QCOMPARE(lines().mid(0, 3), before);
    QCOMPARE(lines().size(), 5);
    QVERIFY(lines()[4].endsWith(QStringLiteral(" I Service line 5")));
    QVERIFY(!m_changes.isEmpty());
    // New text may arrive in one change or several. What counts is that none removes anything or
    // touches a position before the old end.
    for (const Change &change : m_changes) {
        QCOMPARE(change.removed, 0);
        QVERIFY(change.position >= length);
    }
}

void TestLogTextView::trimAtTheBoundDeletesOnlyLeadingLines()
{
    append(LogList::maximumSize);
    settle();
    const QStringList before = lines();
    QCOMPARE(before.size(), LogList::maximumSize);
    const int length = m_document->characterCount() - 1;
    m_changes.clear();

    append(3);
    settle();
    const QStringList after = lines();
    QCOMPARE(after.size(), LogList::maximumSize);
    QCOMPARE(after.mid(0, LogList::maximumSize - 3), before.mid(3));
    QVERIFY(after.last().endsWith(QStringLiteral("line 4099")));
    // Only the three first lines went, with their line breaks; the rest was
    // added at the end. A rebuild would remove the whole text.
    const int trimmed = int(before[0].size() + before[1].size() + before[2].size() + 3);
    // Added up, because the three lines may go in a single change or one at a time.
    int removed = 0;
    for (const Change &change : m_changes) {
        QVERIFY2(change.removed == 0 || change.position == 0, "a removal elsewhere than the start");
        QVERIFY2(change.removed < length, "the whole text was replaced");
        removed += change.removed;
    }
    QCOMPARE(removed, trimmed);
}

// The font is part of the formatted text, so a new size replaces everything, and it has to do so
// in one change from the start.
void TestLogTextView::fontChangeRebuilds()
{
    append(5);
    settle();
    const int length = m_document->characterCount() - 1;
    m_changes.clear();

    m_fixture->view.root()->setProperty("fontSize", 17);
    settle();
    QCOMPARE(m_changes.size(), 1);
    QCOMPARE(m_changes[0].position, 0);
    // Qt may count the final paragraph separator as removed too, so the number can exceed the
    // length of the text.
    QVERIFY(m_changes[0].removed >= length);
    QCOMPARE(lines().size(), 5);
    QCOMPARE(m_document->defaultFont().pixelSize(), 17);
    // Looks at the first piece of text itself. A size that it lacks is filled in from the
    // document's default font, so the result is the size really drawn.
    const QTextCharFormat format = m_document->begin().begin().fragment().charFormat();
    QCOMPARE(format.font().resolve(m_document->defaultFont()).pixelSize(), 17);
}

// The counterpart of the font change: wrapping must not edit the document at all, so neither a
// change nor a new revision may appear.
void TestLogTextView::wrapToggleKeepsTheText()
{
    m_fixture->append(QString(300, u'x'));
    settle();
    const QString text = m_document->toPlainText();
    const int revision = m_document->revision();
    const int wrappedRows = m_document->begin().layout()->lineCount();
    // If the line fitted in one row, turning wrapping off would show nothing.
    QVERIFY(wrappedRows > 1);
    m_changes.clear();

    m_fixture->view.root()->setProperty("wrapsLines", false);
    settle();
    QCOMPARE(m_textEdit->property("wrapMode").toInt(), 0); // TextEdit.NoWrap
    QCOMPARE(m_document->begin().layout()->lineCount(), 1);
    QVERIFY(m_textEdit->width() > m_flickable->width());

    m_fixture->view.root()->setProperty("wrapsLines", true);
    settle();
    QCOMPARE(m_document->begin().layout()->lineCount(), wrappedRows);
    QCOMPARE(m_changes.size(), 0);
    QCOMPARE(m_document->revision(), revision);
    QCOMPARE(m_document->toPlainText(), text);
}

// Tunnel/b has the third line of five. Filtering by it leaves that one, and an empty filter brings
// back all of them.
void TestLogTextView::otherSourceRebuilds()
{
    append(2, QStringLiteral("Tunnel/a"));
    append(1, QStringLiteral("Tunnel/b"));
    append(2, QStringLiteral("Tunnel/a"));
    settle();
    m_fixture->view.root()->setProperty("filter", QStringLiteral("Tunnel/b"));
    settle();
    QCOMPARE(lines().size(), 1);
    QVERIFY(lines()[0].endsWith(QStringLiteral(" I Tunnel/b line 3")));
    m_fixture->view.root()->setProperty("filter", QString());
    settle();
    QCOMPARE(lines().size(), 5);
}

void TestLogTextView::readerScrolledUpKeepsTheFirstVisibleLineAcrossATrim()
{
    append(LogList::maximumSize);
    settle();
    // The text has to be much higher than the place chosen below, so that the reader is truly far
    // from the end.
    QVERIFY(bottom() > 10000);
    QCOMPARE(m_flickable->property("contentY").toDouble(), bottom());
    QVERIFY(!m_text->lastScrollOffset().isValid());

    const double place = 3000;
    scrollTo(place);
    QCOMPARE(m_text->lastScrollOffset().toDouble(), place);
    const QString firstVisible = lineAt(place);

    // The list is full, so 40 new lines remove 40 above the reader. If each were 16 high, the
    // place would have to drop by 640, from 3000 to 2360, to keep the same line on top.
    append(40);
    settle();
    const double lowered = m_text->lastScrollOffset().toDouble();
    QVERIFY(lowered < place);
    QCOMPARE(m_flickable->property("contentY").toDouble(), lowered);
    QCOMPARE(lineAt(lowered), firstVisible);
}

void TestLogTextView::readerAtTheBottomFollows()
{
    append(100);
    settle();
    QCOMPARE(m_flickable->property("contentY").toDouble(), bottom());
    // A whole list of new lines in one go: all of the first 100 are trimmed away, and the last
    // number is 100 + 4096 = 4196.
    append(LogList::maximumSize);
    settle();
    QCOMPARE(m_flickable->property("contentY").toDouble(), bottom());
    // Twenty pixels above the lower edge of the area is where the last line must be.
    QVERIFY(lineAt(bottom() + m_flickable->height() - 20).endsWith(QStringLiteral("line 4196")));
    QVERIFY(!m_text->lastScrollOffset().isValid());
}

// The reader scrolls up after lines arrived but before the view put a
// reader at the bottom back there.
void TestLogTextView::readerScrollingDuringAnUpdateKeepsThePlace()
{
    append(200);
    settle();
    QVERIFY(!m_text->lastScrollOffset().isValid());
    append(10);
    QCoreApplication::sendPostedEvents();
    // The ten lines go into the text here, and the scroll comes before settle() can finish the
    // work. The view must take the new place as the reader's choice and not return to the end.
    m_text->update();
    scrollTo(100);
    settle();
    QCOMPARE(m_flickable->property("contentY").toDouble(), 100.0);
    QCOMPARE(m_text->lastScrollOffset().toDouble(), 100.0);
}

// Pins the limit from both sides: 4.9 still counts as being at the end, while exactly 5 does not.
void TestLogTextView::fivePointRule_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("follows");
    QTest::newRow("at the bottom") << 0.0 << true;
    QTest::newRow("4.9 above") << 4.9 << true;
    QTest::newRow("5 above") << 5.0 << false;
    QTest::newRow("far above") << 400.0 << false;
}

void TestLogTextView::fivePointRule()
{
    QFETCH(double, distance);
    QFETCH(bool, follows);
    append(200);
    settle();
    scrollTo(bottom() - distance);
    // Scrolling alone decides it, before any line arrives: the place is recorded only for a reader
    // who does not follow.
    QCOMPARE(!m_text->lastScrollOffset().isValid(), follows);

    append(5);
    settle();
    // The append has moved the end, so a follower must be at the new one and the other reader
    // still at the recorded place.
    if (follows)
        QCOMPARE(m_flickable->property("contentY").toDouble(), bottom());
    else
        QCOMPARE(m_flickable->property("contentY").toDouble(), m_text->lastScrollOffset().toDouble());
}

// A lower area moves the end down: 50 less height means that contentY has to rise by 50. The
// checks run without settle(), so the place must be right as soon as the size changes.
void TestLogTextView::readerAtTheBottomStaysThereOnResize()
{
    append(100);
    settle();
    m_fixture->view.root()->setHeight(150);
    QCOMPARE(m_flickable->property("contentY").toDouble(), bottom());
    QVERIFY(!m_text->lastScrollOffset().isValid());

    // Far enough above the end to be a chosen place, which a resize must leave alone.
    scrollTo(500);
    m_fixture->view.root()->setHeight(120);
    QCOMPARE(m_flickable->property("contentY").toDouble(), 500.0);
    QCOMPARE(m_text->lastScrollOffset().toDouble(), 500.0);
}

void TestLogTextView::selectionSurvivesAnAppend()
{
    append(3);
    settle();
    // The selection ends exactly where the new lines are inserted. A text cursor at that point
    // normally moves along with inserted text, so without care the selection would grow by the two
    // lines.
    const int end = m_document->characterCount() - 1;
    QMetaObject::invokeMethod(m_textEdit, "select", Q_ARG(int, 5), Q_ARG(int, end));
    const QString selected = m_textEdit->property("selectedText").toString();

    append(2);
    settle();
    QCOMPARE(m_textEdit->property("selectionStart").toInt(), 5);
    QCOMPARE(m_textEdit->property("selectionEnd").toInt(), end);
    QCOMPARE(m_textEdit->property("selectedText").toString(), selected);
}

void TestLogTextView::selectionIsClampedOnARebuild()
{
    // The shown line comes first: showing it alone is no trim of the lines
    // before it but a new text.
    append(1, QStringLiteral("Tunnel/b"));
    append(3, QStringLiteral("Tunnel/a"));
    settle();
    // Selects nearly all of four lines. Only one remains after the filter, so the end has to move
    // back to the new length, while the start at 2 still fits and stays.
    const int end = m_document->characterCount() - 1;
    QMetaObject::invokeMethod(m_textEdit, "select", Q_ARG(int, 2), Q_ARG(int, end));

    m_fixture->view.root()->setProperty("filter", QStringLiteral("Tunnel/b"));
    settle();
    QCOMPARE(m_textEdit->property("selectionStart").toInt(), 2);
    QCOMPARE(m_textEdit->property("selectionEnd").toInt(), m_document->characterCount() - 1);
}

void TestLogTextView::selectionStaysOnItsCharactersAcrossATrim_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("selected");
    QTest::newRow("a line that stays") << 101 << "line 101";
    QTest::newRow("a line trimmed away") << 2 << "";
}

// Once the text is full every update trims the oldest lines: a selection
// (and a find match, which is one) stays on the text the reader chose.
void TestLogTextView::selectionStaysOnItsCharactersAcrossATrim()
{
    QFETCH(int, line);
    QFETCH(QString, selected);
    append(LogList::maximumSize);
    settle();
    const QString word = QStringLiteral("line %1").arg(line);
    const QTextBlock block = m_document->findBlockByNumber(line - 1);
    QVERIFY(block.text().endsWith(word));
    const int end = block.position() + block.length() - 1;
    QMetaObject::invokeMethod(m_textEdit, "select", Q_ARG(int, end - int(word.size())), Q_ARG(int, end));
    QCOMPARE(m_textEdit->property("selectedText").toString(), word);

    append(3);
    settle();
    QCOMPARE(m_textEdit->property("selectedText").toString(), selected);
}

// The document keeps a "\r\n" inside a message as one line break: a trim
// takes exactly the oldest lines, not the first character of the next.
void TestLogTextView::trimTakesWholeLinesWithLineBreaksInside()
{
    // Each message makes two lines in the document. Its line break is two characters in the
    // message but one in the document, so a trim measured on three messages would take three
    // characters too many.
    for (int i = 0; i < LogList::maximumSize; ++i)
        m_fixture->append(QStringLiteral("first\r\nsecond %1").arg(++m_serial));
    settle();
    const QStringList before = lines();
    QCOMPARE(before.size(), 2 * LogList::maximumSize);

    for (int i = 0; i < 3; ++i)
        m_fixture->append(QStringLiteral("first\r\nsecond %1").arg(++m_serial));
    settle();
    const QStringList after = lines();
    QCOMPARE(after.size(), before.size());
    // Three messages went, which makes six lines; all that follow must be whole.
    QCOMPARE(after.mid(0, before.size() - 6), before.mid(6));
    QCOMPARE(after.last(), QStringLiteral("second %1").arg(m_serial));
}

// Everything after the prefix is copied as it stands, even characters that mark links in a
// message. Copying is announced once and asks for nothing to be opened.
void TestLogTextView::copyLinkCopies()
{
    QSignalSpy copied(m_text, &LogTextView::copied);
    QSignalSpy opened(m_text, &LogTextView::openRequested);
    m_text->activateLink(QStringLiteral("velmux-copy:abc >>x"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc >>x"));
    QCOMPARE(copied.size(), 1);
    QCOMPARE(copied[0][0].toString(), QStringLiteral("abc >>x"));
    QCOMPARE(opened.size(), 0);
    QVERIFY(LogTextView::isCopyLink(QStringLiteral("velmux-copy:abc")));
    QVERIFY(!LogTextView::isCopyLink(QStringLiteral("velmux-open:https://a")));
}

void TestLogTextView::openLinkHandsTheAddressOn_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");
    QTest::newRow("web address") << "velmux-open:https://example.com/a?b=1"
                                 << "https://example.com/a?b=1";
    // The scheme and the host come out in small letters, while the path keeps its capitals.
    QTest::newRow("capitals kept") << "velmux-open:HTTP://Example.com/Path"
                                   << "http://example.com/Path";
    // A space in the host makes the address invalid. This row and the next expect an empty string,
    // which stands for no request at all.
    QTest::newRow("not an address") << "velmux-open:http://exa mple.com" << QString();
    QTest::newRow("another scheme") << "file:///etc/passwd" << QString();
}

// Takes good and bad links alike: an address is handed on exactly once, anything else is dropped
// in silence, and neither ever counts as a copy.
void TestLogTextView::openLinkHandsTheAddressOn()
{
    QFETCH(QString, link);
    QFETCH(QString, opened);
    QSignalSpy requests(m_text, &LogTextView::openRequested);
    QSignalSpy copied(m_text, &LogTextView::copied);
    m_text->activateLink(link);
    QCOMPARE(requests.size(), opened.isEmpty() ? 0 : 1);
    // A dropped link leaves the list of requests empty, so there is no first entry to read.
    if (!opened.isEmpty())
        QCOMPARE(requests[0][0].toString(), opened);
    QCOMPARE(copied.size(), 0);
}

QTEST_MAIN(TestLogTextView)
#include "tst_logtextview.moc"
