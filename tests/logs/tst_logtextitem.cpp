/*
 * Checks the text item at the level of pixels, layouts and input events, with the surrounding area
 * and view supplied by a fixture. A test appends lines, then settle() brings them into the
 * document and draw() also renders the window, so that the counters of the layout describe a real
 * frame. Mouse tests turn a piece of text into a window point with pointAt() and send events
 * there. The remaining checks compare the item with its document, which is the reference for
 * selection, links, heights and accessibility.
 */
#include "LogTextAreaFixture.h"
#include "LogTextLayout.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

// The item that shows the log text, in the log text area 600 × 200 of a
// window that draws: what it lays out and draws, and what the mouse and the
// keyboard do with it.
class TestLogTextItem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void onlyLinesInViewAreLaidOutAndDrawn_data();
    void onlyLinesInViewAreLaidOutAndDrawn();
    void mouseSelectsAcrossLinesAndCopyCopies_data();
    void mouseSelectsAcrossLinesAndCopyCopies();
    void linkAtAPoint();
    void wrapToggleChangesHeightsWithoutRebuilding();
    void screenReadersReadAndMoveThroughTheLines();

private:
    void append(const QString &data);
    void settle();
    void draw();
    QPoint pointAt(const QString &text, int offset = 0) const;
    double lineHeight() const;

    // Owns the window and everything in it. The three pointers below are borrowed from it and good
    // only between init() and cleanup().
    std::unique_ptr<LogTextAreaFixture> m_fixture;
    LogTextItem *m_text = nullptr;
    LogTextView *m_textView = nullptr;
    QQuickItem *m_area = nullptr;
};

void TestLogTextItem::init()
{
    m_fixture = std::make_unique<LogTextAreaFixture>();
    m_fixture->load();
    m_text = m_fixture->text;
    m_area = m_fixture->area;
    m_textView = m_fixture->textView;
}

void TestLogTextItem::cleanup()
{
    m_fixture.reset();
}

void TestLogTextItem::append(const QString &data)
{
    m_fixture->append(data);
}

void TestLogTextItem::settle()
{
    m_fixture->settle();
}

// One frame: polish, then the visible part paints.
void TestLogTextItem::draw()
{
    settle();
    // Grabbing the window forces it to render, so the drawn and laid out counts are up to date
    // afterwards. A null image means that nothing was drawn.
    QVERIFY(!m_fixture->view.window().grabWindow().isNull());
}

// In the window, over the character offset characters into text.
QPoint TestLogTextItem::pointAt(const QString &text, int offset) const
{
    // The first place where the text occurs counts. The point lies two pixels right of the
    // character's left edge, so a click there puts the caret before the character and not after
    // it.
    const int at = int(m_text->document()->find(text).selectionStart()) + offset;
    const QRectF rect = m_text->positionToRectangle(at);
    return m_text->mapToScene(QPointF(rect.left() + 2, rect.center().y())).toPoint();
}

// Taken from the last line, which has to be short enough to fill a single row, or the height would
// be that of several.
double TestLogTextItem::lineHeight() const
{
    return m_text->textLayout()->blockBoundingRect(m_text->document()->lastBlock()).height();
}

void TestLogTextItem::onlyLinesInViewAreLaidOutAndDrawn_data()
{
    QTest::addColumn<bool>("wraps");
    QTest::newRow("wrapping") << true;
    QTest::newRow("not wrapping") << false;
}

// The work must depend on the height of the area and not on the length of the text, so a full list
// is loaded and the layout's counters are held against the number of visible rows.
void TestLogTextItem::onlyLinesInViewAreLaidOutAndDrawn()
{
    QFETCH(bool, wraps);
    m_fixture->view.root()->setProperty("wrapsLines", wraps);
    for (int i = 0; i < LogList::maximumSize; ++i)
        append(QStringLiteral("line %1").arg(i));
    draw();
    const LogTextLayout *layout = m_text->textLayout();
    QCOMPARE(m_text->document()->blockCount(), LogList::maximumSize);
    // Two more than fit, for the rows cut off at the top and at the bottom. If a row were 16 high,
    // an area of 200 would give 12 + 2 = 14.
    const int rows = int(m_area->height() / lineHeight()) + 2;
    QVERIFY2(layout->lastDrawnBlocks() > 0 && layout->lastDrawnBlocks() <= rows,
        qPrintable(QString::number(layout->lastDrawnBlocks())));
    // Layouts may be repeated while the text fills, so the limit is a few times the visible rows,
    // still far below one layout for each line.
    QVERIFY2(layout->layoutCount() < 4 * rows, qPrintable(QString::number(layout->layoutCount())));

    // Appending lays out the new lines only; scrolling lays out what comes
    // into view.
    const int laidOut = layout->layoutCount();
    // The list is already full, so this line also pushes out the oldest one; neither may cause the
    // others to be laid out again.
    append(QStringLiteral("one more"));
    draw();
    QVERIFY2(layout->layoutCount() - laidOut <= 3, qPrintable(QString::number(layout->layoutCount())));
    // A jump to the middle brings up to a screenful of new rows. The limit adds the three allowed
    // for the append before it.
    m_area->setProperty("contentY", m_area->property("contentHeight").toDouble() / 2);
    draw();
    QVERIFY(layout->lastDrawnBlocks() <= rows);
    QVERIFY(layout->layoutCount() - laidOut <= rows + 3);
    // Asks which text is 20 below the top of the visible part. Halfway through the full list it
    // must be a line far from both ends, which shows that the heights of lines not yet laid out
    // add up well enough.
    const int middle = m_text->positionAt(20, m_area->property("contentY").toDouble() + 20);
    const QTextBlock shown = m_text->document()->findBlock(middle);
    QVERIFY(shown.blockNumber() > 1000 && shown.blockNumber() < 3000);
    // A QTextLayout has no lines before it is laid out, so this proves that the block in view was.
    QVERIFY(shown.layout()->lineCount() > 0);
}

void TestLogTextItem::mouseSelectsAcrossLinesAndCopyCopies_data()
{
    QTest::addColumn<bool>("shiftClick");
    QTest::newRow("drag") << false;
    QTest::newRow("shift-click") << true;
}

// Dragging and clicking with Shift have to give the same selection, so both rows of data share all
// the checks after the mouse work.
void TestLogTextItem::mouseSelectsAcrossLinesAndCopyCopies()
{
    QFETCH(bool, shiftClick);
    append(QStringLiteral("first alpha"));
    append(QStringLiteral("second beta"));
    append(QStringLiteral("third gamma"));
    draw();
    // Lines arriving select nothing.
    QCOMPARE(m_text->selectedText(), QString());
    const QPoint from = pointAt(QStringLiteral("alpha"));
    const QPoint to = pointAt(QStringLiteral("gamma"), 2);
    if (shiftClick) {
        QTest::mouseClick(&m_fixture->view.window(), Qt::LeftButton, {}, from);
        QTest::mouseClick(&m_fixture->view.window(), Qt::LeftButton, Qt::ShiftModifier, to);
    } else {
        QTest::mousePress(&m_fixture->view.window(), Qt::LeftButton, {}, from);
        // Halfway between the first and the third line lies the second, so the drag passes over it
        // as a hand would.
        QTest::mouseMove(&m_fixture->view.window(), (from + to) / 2);
        QTest::mouseMove(&m_fixture->view.window(), to);
        QTest::mouseRelease(&m_fixture->view.window(), Qt::LeftButton, {}, to);
    }
    const QString selected = m_text->selectedText();
    QVERIFY2(selected.startsWith(QStringLiteral("alpha\n")), qPrintable(selected));
    // The lines begin with more than the message, and a selection across lines takes that in.
    // section() gives what precedes the first g of the last line, so this needs a start of line
    // without that letter. The "ga" comes from the offset of 2 into gamma.
    QVERIFY2(selected.endsWith(QStringLiteral(" second beta\n")
                 + m_text->document()->lastBlock().text().section(u'g', 0, 0) + QStringLiteral("ga")),
        qPrintable(selected));
    QVERIFY(m_text->hasActiveFocus());

    // Cleared first, so text left from an earlier copy cannot pass for the result.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&m_fixture->view.window(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), selected);
    QTest::keyClick(&m_fixture->view.window(), Qt::Key_A, Qt::ControlModifier);
    // Also shows that selectedText() separates lines with a plain line break, as toPlainText()
    // does, where QTextCursor would give the paragraph separator.
    QCOMPARE(m_text->selectedText(), m_text->document()->toPlainText());
}

void TestLogTextItem::linkAtAPoint()
{
    append(QStringLiteral("see >>https://a.example/x<< or >>key<< end"));
    draw();
    // pointAt() gives window points, but the item's linkAt() expects its own coordinates.
    const auto linkAt = [this](const QPoint &point) {
        const QPointF at = m_text->mapFromScene(point);
        return m_text->linkAt(at.x(), at.y());
    };
    // The link carries its kind as a prefix and the marked text after it: one prefix for
    // addresses, another for text to copy. Ordinary words give an empty string.
    QCOMPARE(linkAt(pointAt(QStringLiteral("https"), 1)), QStringLiteral("velmux-open:https://a.example/x"));
    QCOMPARE(linkAt(pointAt(QStringLiteral("key"), 1)), QStringLiteral("velmux-copy:key"));
    QCOMPARE(linkAt(pointAt(QStringLiteral("see"), 1)), QString());
    QCOMPARE(linkAt(pointAt(QStringLiteral(">>key"))), QString());

    QTest::mouseMove(&m_fixture->view.window(), pointAt(QStringLiteral("key"), 1));
    // The hover follows the mouse with a delay, so it is awaited. The cursor is read afterwards,
    // when it must already match: a hand over a link and a text beam elsewhere.
    QTRY_COMPARE(m_text->hoveredLink(), QStringLiteral("velmux-copy:key"));
    QCOMPARE(m_text->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&m_fixture->view.window(), pointAt(QStringLiteral("end"), 1));
    QTRY_COMPARE(m_text->hoveredLink(), QString());
    QCOMPARE(m_text->cursor().shape(), Qt::IBeamCursor);
}

// Wrapping is a matter of layout only. The test turns it off and on again and compares heights,
// the number of layouts and the document's revision, which any edit would raise.
void TestLogTextItem::wrapToggleChangesHeightsWithoutRebuilding()
{
    append(QStringLiteral("short"));
    append(QString(300, u'x'));
    append(QStringLiteral("short again"));
    draw();
    const LogTextLayout *layout = m_text->textLayout();
    QTextDocument *document = m_text->document();
    const int revision = document->revision();
    const double line = layout->blockBoundingRect(document->firstBlock()).height();
    const double wrapped = layout->blockBoundingRect(document->findBlockByNumber(1)).height();
    // The rest means something only if the 300 characters without a space really break into
    // several rows.
    QVERIFY(wrapped >= 3 * line);
    const double textHeight = m_text->height();
    const int laidOut = layout->layoutCount();

    m_fixture->view.root()->setProperty("wrapsLines", false);
    draw();
    QCOMPARE(layout->blockBoundingRect(document->findBlockByNumber(1)).height(), line);
    // Only the long line may shrink. If it had filled four rows, the text would lose the height of
    // three.
    QCOMPARE(m_text->height(), textHeight - wrapped + line);
    // Unwrapped, the line runs past the area, so the item has to grow wider for the reader to
    // scroll sideways.
    QVERIFY(m_text->width() > m_area->width());
    // Only the long line wrapped differently.
    QCOMPARE(layout->layoutCount() - laidOut, 1);

    m_fixture->view.root()->setProperty("wrapsLines", true);
    draw();
    QCOMPARE(layout->blockBoundingRect(document->findBlockByNumber(1)).height(), wrapped);
    // Heights and width have to return exactly to what they were, or the text would drift with
    // every toggle.
    QCOMPARE(m_text->height(), textHeight);
    QCOMPARE(m_text->width(), m_area->width());
    QCOMPARE(document->revision(), revision);
}

// What a screen reader gets of the text: every line, its length, the line
// at an offset, the caret and the selection, as the item holds them.
void TestLogTextItem::screenReadersReadAndMoveThroughTheLines()
{
    // The second line contains tags, which have to be read out as written and not taken for
    // formatting.
    for (const char *line : { "first line", "<b>second</b> line", "third line" })
        append(QLatin1String(line));
    settle();
    QAccessibleInterface *node = ViewFixture::accessible(m_text);
    QVERIFY(node);
    QCOMPARE(node->text(QAccessible::Name), QStringLiteral("日志"));
    QAccessibleTextInterface *text = node->textInterface();
    QVERIFY(text);
    const QString all = m_text->document()->toPlainText();
    QCOMPARE(all.split(u'\n').size(), 3);
    QCOMPARE(text->characterCount(), all.size());
    QCOMPARE(text->text(0, text->characterCount()), all);
    QCOMPARE(node->text(QAccessible::Value), all);

    // Three characters on is still inside the second line, so asking for the line there must
    // return all of it, including what stands before the message. The result is trimmed because it
    // may include the line break.
    const int second = int(all.indexOf(QStringLiteral("<b>second</b>")));
    int start = -1;
    int end = -1;
    const QString line = text->textAtOffset(second + 3, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(line.trimmed(), all.split(u'\n').at(1));
    QCOMPARE(start, int(all.indexOf(u'\n')) + 1);

    // The caret is the reader's: the item follows it, and its selection too.
    text->setCursorPosition(second);
    QCOMPARE(m_text->cursorPosition(), second);
    QCOMPARE(text->cursorPosition(), second);
    // Moving the caret alone selects nothing.
    QCOMPARE(text->selectionCount(), 0);
    // "<b>second</b>" has 3 + 6 + 4 = 13 characters.
    m_text->select(second, second + 13);
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(text->text(start, end), QStringLiteral("<b>second</b>"));

    // New lines are read as they come.
    append(QStringLiteral("fourth line"));
    settle();
    QVERIFY(text->text(0, text->characterCount()).endsWith(QStringLiteral("fourth line")));
}

QTEST_MAIN(TestLogTextItem)
#include "tst_logtextitem.moc"
