/*
 * Turns input changes and store signals into edits of one text document. Setters that affect the
 * view and the store's signals lead to scheduleUpdate, which merges them into one later call of
 * update. There the ids of the records to show are compared with m_displayedIds, and the
 * difference decides between leaving the text alone, appending, trimming then appending, or
 * rebuilding. m_displayedIds and m_displayedLengths run parallel to the lines of the document, so
 * an edit of the text has to keep both in step.
 */
#include "LogTextView.h"

#include "LogLineRenderer.h"
#include "LogStore.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <numeric>

namespace {

// One frame at 60 Hz, in milliseconds.
constexpr qint64 frameInterval = 16;

} // namespace

LogTextView::LogTextView(QObject *parent)
    : QObject(parent)
{
    m_nextFrame.setSingleShot(true);
    connect(&m_nextFrame, &QTimer::timeout, this, &LogTextView::update);
}

void LogTextView::setLogs(LogStore *logs)
{
    if (m_logs == logs)
        return;
    if (m_logs)
        disconnect(m_logs, nullptr, this, nullptr);
    m_logs = logs;
    if (logs) {
        connect(logs, &LogStore::logAppended, this, &LogTextView::scheduleUpdate);
        connect(logs, &LogStore::logsTrimmed, this, &LogTextView::scheduleUpdate);
        connect(logs, &LogStore::logsCleared, this, &LogTextView::scheduleUpdate);
    }
    Q_EMIT inputsChanged();
    scheduleUpdate();
}

// Any input may change what the text shows: a new value is applied in the
// next step, together with whatever else changed meanwhile.
template<class T> void LogTextView::setInput(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT inputsChanged();
    scheduleUpdate();
}

void LogTextView::setFilter(const QString &filter)
{
    setInput(m_filter, filter);
}

void LogTextView::setFontSize(double size)
{
    setInput(m_fontSize, size);
}

void LogTextView::setWrapsLines(bool wraps)
{
    setInput(m_wrapsLines, wraps);
}

void LogTextView::setScrollRequest(int request)
{
    setInput(m_scrollRequest, request);
}

void LogTextView::setReadingPosition(LogReadingPosition *position)
{
    if (m_readingPosition == position)
        return;
    m_readingPosition = position;
    m_scroll.setReadingPosition(position);
    Q_EMIT inputsChanged();
    scheduleUpdate();
}

void LogTextView::setActions(LogActions *actions)
{
    if (m_actions == actions)
        return;
    // Actions are looked up at the moment of a click and do not affect the text, so no update is
    // scheduled.
    m_actions = actions;
    Q_EMIT inputsChanged();
}

void LogTextView::setTextItem(LogTextItem *textItem)
{
    if (m_textItem == textItem)
        return;
    m_textItem = textItem;
    Q_EMIT inputsChanged();
    scheduleUpdate();
}

void LogTextView::setFlickable(QQuickItem *flickable)
{
    if (m_flickable == flickable)
        return;
    m_flickable = flickable;
    m_scroll.setArea(flickable);
    Q_EMIT inputsChanged();
    scheduleUpdate();
}

QFont LogTextView::font() const
{
    return LogLineRenderer::fontFor(m_fontSize);
}

QColor LogTextView::background()
{
    return LogLineRenderer::background();
}

bool LogTextView::isCopyLink(const QString &link)
{
    return link.startsWith(LogLineRenderer::copyScheme);
}

void LogTextView::activateLink(const QString &link)
{
    if (isCopyLink(link)) {
        const QString text = link.mid(LogLineRenderer::copyScheme.size());
        // The copied signal goes out only after copyText has reported success; without actions, a
        // click on a copy link does nothing.
        if (m_actions && m_actions->copyText(text))
            Q_EMIT copied(text);
    } else if (link.startsWith(LogLineRenderer::openScheme)) {
        // Strict parsing leaves a malformed address invalid, and an invalid one is dropped
        // silently.
        const QUrl url(link.mid(LogLineRenderer::openScheme.size()), QUrl::StrictMode);
        if (url.isValid())
            Q_EMIT openRequested(url.toString());
    }
}

QTextDocument *LogTextView::document() const
{
    return m_textItem ? m_textItem->document() : nullptr;
}

// Changes come in bursts (a batch of stream messages, then their count
// steps); they are applied together, once the burst has been handled, and
// no sooner than a frame after the last update: a store changing thousands
// of times a second costs one update a frame.
void LogTextView::scheduleUpdate()
{
    if (m_updateQueued)
        return;
    m_updateQueued = true;
    // m_sinceUpdate is invalid until the first update, which therefore goes out without a wait.
    // Later, 5 ms after an update the wait is 16 - 5 = 11 ms; after 20 ms it is -4, so the update
    // is just queued behind the events now being handled.
    const qint64 wait = m_sinceUpdate.isValid() ? frameInterval - m_sinceUpdate.elapsed() : 0;
    if (wait > 0)
        m_nextFrame.start(int(wait));
    else
        QMetaObject::invokeMethod(this, &LogTextView::update, Qt::QueuedConnection);
}

// Borrowed from the store for the one update that uses them: no reference
// count of thousands of records is touched every frame.
std::vector<const LogModel *> LogTextView::shownRecords() const
{
    // The pointers are good only while the store keeps its records, so they must not be held
    // beyond update.
    std::vector<const LogModel *> shown;
    if (!m_logs)
        return shown;
    const std::deque<LogRecord> &all = m_logs->records();
    shown.reserve(all.size());
    for (const LogRecord &record : all) {
        if (m_filter.isEmpty() || record->source == m_filter)
            shown.push_back(record.get());
    }
    return shown;
}

void LogTextView::update()
{
    // Cleared first, so that a change arriving from here on can queue another update. After a
    // direct call, an update already queued still runs, and ends at the unchanged test below if
    // nothing differs.
    m_updateQueued = false;
    m_nextFrame.stop();
    m_sinceUpdate.start();
    // Without a document the shown state stays as it was, so the next update that has one still
    // sees the difference.
    QTextDocument *doc = document();
    if (!doc)
        return;
    const std::vector<const LogModel *> records = shownRecords();
    std::vector<QUuid> ids;
    ids.reserve(records.size());
    for (const LogModel *record : records)
        ids.push_back(record->id);

    const bool unchanged = ids == m_displayedIds;
    const bool fontChanged = m_shownFontSize != m_fontSize;
    const bool wrapChanged = m_shownWrapsLines != m_wrapsLines;
    // The shown values are empty before the first complete update, so that one does not leave
    // here. An empty m_shownFontSize also differs from any size, which sends the first update
    // through rebuild, where the font is set.
    if (m_shownScrollRequest && unchanged && !fontChanged && !wrapChanged
        && *m_shownScrollRequest == m_scrollRequest)
        return;

    // An append means that the displayed ids are a prefix of the new ones. The size test comes
    // first because std::equal would otherwise read past the end of ids.
    const size_t shown = m_displayedIds.size();
    const bool isAppend
        = ids.size() >= shown && std::equal(m_displayedIds.begin(), m_displayedIds.end(), ids.begin());
    // The records kept after a trim at the front start with ids.front().
    size_t keptFrom = 0;
    if (!ids.empty()) {
        // If the first id is not displayed, find returns the end, keptFrom equals shown, and
        // canTrim becomes false.
        const auto found = std::find(m_displayedIds.begin(), m_displayedIds.end(), ids.front());
        keptFrom = size_t(found - m_displayedIds.begin());
    }
    // With a b c d displayed and c d e wanted, keptFrom is 2 and the two kept ids match the start
    // of ids, so two lines are trimmed and e is appended.
    const bool canTrim = !ids.empty() && keptFrom > 0 && keptFrom < shown && ids.size() >= shown - keptFrom
        && std::equal(m_displayedIds.begin() + qsizetype(keptFrom), m_displayedIds.end(), ids.begin());

    // Read before the edits, because the adjustment below is computed from the old positions.
    const int selectionStart = m_textItem->selectionStart();
    const int selectionEnd = m_textItem->selectionEnd();
    m_scroll.beginUpdate();

    bool rebuilt = false;
    int trimmed = 0;
    if (unchanged && !fontChanged) {
        // Only the layout or the scroll position changes.
    } else if (fontChanged || !isAppend) {
        if (fontChanged || !canTrim) {
            rebuild(records);
            rebuilt = true;
        } else {
            // The trim leaves shown - keptFrom lines, and that number is also the index in records
            // of the first one to append.
            const Trim trim = trimLeadingLines(qsizetype(keptFrom));
            trimmed = int(trim.characters);
            m_scroll.linesTrimmed(trim.height);
            appendLines(records, shown - keptFrom);
        }
    } else {
        appendLines(records, shown);
    }
    // With 10 characters trimmed, a selection from 5 to 15 becomes 0 to 5, while one from 2 to 8
    // lies wholly in the deleted text and is cleared.
    if (selectionStart != selectionEnd) {
        // characterCount includes the final block separator, so the last valid position is one
        // less.
        const int length = doc->characterCount() - 1;
        if (rebuilt) {
            // Other text: the selection keeps its place as far as it reaches.
            m_textItem->select(std::min(selectionStart, length), std::min(selectionEnd, length));
        } else if (selectionEnd > trimmed) {
            // The selection (and with it a find match) stays on its
            // characters, and loses those trimmed away.
            m_textItem->select(std::max(selectionStart - trimmed, 0), selectionEnd - trimmed);
        } else {
            m_textItem->select(0, 0);
        }
    }

    // Recorded only after the text has been edited, since the next update compares against these
    // values.
    m_displayedIds = std::move(ids);
    m_shownFontSize = m_fontSize;
    m_shownWrapsLines = m_wrapsLines;
    m_shownScrollRequest = m_scrollRequest;
    m_scroll.endUpdate();
}

// Empties the document and inserts each record again, refilling m_displayedLengths from scratch.
void LogTextView::rebuild(const std::vector<const LogModel *> &records)
{
    // The lines carry colours only; their font is the text's.
    m_textItem->setFont(font());
    const LogLineRenderer renderer;
    QTextCursor cursor(document());
    // One edit block passes the clearing and the insertions to the layout as a single change.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    m_displayedLengths.clear();
    m_displayedLengths.reserve(records.size());
    for (const LogModel *record : records) {
        // An emptied document still has one block, which takes the first record. A block is
        // inserted before each later one, so n records give n lines.
        if (!m_displayedLengths.empty())
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        m_displayedLengths.push_back(renderer.insert(cursor, *record));
    }
    cursor.endEditBlock();
}

// Deletes the first count lines and returns the characters and the height that went with them.
// count must not exceed the number of displayed lines, or the sum would read past
// m_displayedLengths.
LogTextView::Trim LogTextView::trimLeadingLines(qsizetype count)
{
    QTextDocument *doc = document();
    // A removed line takes its line break along, except the last line of the document, which has
    // none. Lengths 5, 7 and 4 with a count of 2 give 5 + 7 + 2 = 14, the position where the third
    // line starts.
    const qsizetype lineBreaks = count < qsizetype(m_displayedLengths.size()) ? count : count - 1;
    const qsizetype removed
        = std::accumulate(m_displayedLengths.begin(), m_displayedLengths.begin() + count, qsizetype(0))
        + lineBreaks;
    double removedHeight = 0;
    // The height must be measured while the lines still exist: it is the distance from the top of
    // the first line to the top of the first kept one. It stays 0 when no line is kept.
    if (removed < doc->characterCount() - 1) {
        const QAbstractTextDocumentLayout *layout = doc->documentLayout();
        removedHeight = layout->blockBoundingRect(doc->findBlock(int(removed))).top()
            - layout->blockBoundingRect(doc->begin()).top();
    }
    QTextCursor cursor(doc);
    // A new cursor starts at position 0 and its anchor stays there, so this selects exactly the
    // leading characters.
    cursor.setPosition(int(removed), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_displayedLengths.erase(m_displayedLengths.begin(), m_displayedLengths.begin() + count);
    return { removed, removedHeight };
}

// The argument from is the number of lines already displayed. With nothing new, as after a trim
// alone, the document is not touched.
void LogTextView::appendLines(const std::vector<const LogModel *> &records, size_t from)
{
    if (from >= records.size())
        return;
    QTextDocument *doc = document();
    const LogLineRenderer renderer;
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (size_t i = from; i < records.size(); ++i) {
        if (!doc->isEmpty())
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        m_displayedLengths.push_back(renderer.insert(cursor, *records[i]));
    }
    cursor.endEditBlock();
}
