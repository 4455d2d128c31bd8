/*
 * Setters for the text item, the term and the active flag all end in attach(), which rebuilds the
 * highlighter and queues a count. A non-null m_highlighter doubles as the sign that find is on:
 * without it recount() yields zeros and step() does nothing. Counting searches the plain text
 * itself rather than asking the highlighter, and stepping moves the item's selection, from which
 * the current number is then derived.
 */
#include "LogFind.h"

#include <QSyntaxHighlighter>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

// Matches get a format of their own in the layout of their line, on top of
// the text's formats; the document's text and formats stay as they are.
class LogFindHighlighter : public QSyntaxHighlighter {
public:
    explicit LogFindHighlighter(const QString &term)
        : QSyntaxHighlighter(static_cast<QObject *>(nullptr))
        , m_term(term)
    {
        m_format.setBackground(QColor(0xff, 0xd6, 0x0a, 0x80));
    }

protected:
    void highlightBlock(const QString &text) override
    {
        // Each search resumes behind the previous match, so matches never overlap: "aa" in "aaaa"
        // is found at 0 and 2. An empty term would match at the same place forever; attach()
        // builds no highlighter for one.
        for (qsizetype at = text.indexOf(m_term, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(m_term, at + m_term.size(), Qt::CaseInsensitive))
            setFormat(int(at), int(m_term.size()), m_format);
    }

private:
    QString m_term;
    QTextCharFormat m_format;
};

LogFind::LogFind(QObject *parent)
    : QObject(parent)
{
}

// Defined here because unique_ptr needs the complete LogFindHighlighter to delete it.
LogFind::~LogFind() = default;

QTextDocument *LogFind::document() const
{
    return m_textItem ? m_textItem->document() : nullptr;
}

void LogFind::setTextItem(LogTextItem *textItem)
{
    if (m_textItem == textItem)
        return;
    // Must come before m_textItem changes, as document() reads the old document through it.
    if (QTextDocument *old = document())
        disconnect(old, nullptr, this, nullptr);
    m_textItem = textItem;
    if (QTextDocument *doc = document())
        connect(doc, &QTextDocument::contentsChanged, this, &LogFind::scheduleCount);
    attach();
    Q_EMIT textItemChanged();
}

void LogFind::setTerm(const QString &term)
{
    if (m_term == term)
        return;
    m_term = term;
    attach();
    Q_EMIT termChanged();
}

void LogFind::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    attach();
    Q_EMIT activeChanged();
}

void LogFind::attach()
{
    // Removing the highlighter takes its formats off the lines again.
    m_highlighter.reset();
    if (m_active && !m_term.isEmpty() && document()) {
        m_highlighter = std::make_unique<LogFindHighlighter>(m_term);
        m_highlighter->setDocument(document());
    }
    scheduleCount();
}

// The text changes in bursts; the matches are counted once after each.
void LogFind::scheduleCount()
{
    if (m_countQueued)
        return;
    m_countQueued = true;
    QMetaObject::invokeMethod(this, &LogFind::recount, Qt::QueuedConnection);
}

void LogFind::recount()
{
    // Cleared first, so a change arriving from here on queues a fresh count.
    m_countQueued = false;
    int count = 0;
    int current = 0;
    if (m_highlighter) {
        const QString text = document()->toPlainText();
        const int selectionStart = m_textItem->selectionStart();
        const int selectionEnd = m_textItem->selectionEnd();
        for (qsizetype at = text.indexOf(m_term, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(m_term, at + m_term.size(), Qt::CaseInsensitive)) {
            ++count;
            // Only a selection covering a match exactly gives a number: with a five-letter term,
            // 40 to 45 fits a match at 40, while 40 to 46 leaves current at 0.
            if (at == selectionStart && at + m_term.size() == selectionEnd)
                current = count;
        }
    }
    if (count == m_count && current == m_current)
        return;
    m_count = count;
    m_current = current;
    Q_EMIT countChanged();
}

void LogFind::next()
{
    step(false);
}

void LogFind::previous()
{
    step(true);
}

void LogFind::step(bool backwards)
{
    QTextDocument *doc = document();
    if (!m_highlighter || !doc)
        return;
    // Starting at the selection's far edge in the search direction keeps the selected match from
    // being found again.
    const int from = backwards ? m_textItem->selectionStart() : m_textItem->selectionEnd();
    const QTextDocument::FindFlags flags
        = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor found = doc->find(m_term, from, flags);
    if (found.isNull()) {
        // Round the end.
        QTextCursor end(doc);
        end.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        found = doc->find(m_term, end, flags);
    }
    if (found.isNull())
        return;
    m_textItem->select(found.selectionStart(), found.selectionEnd());
    if (m_flickable) {
        const QRectF rect = m_textItem->positionToRectangle(found.selectionStart());
        const double top = m_flickable->property("contentY").toDouble();
        const double height = m_flickable->height();
        if (rect.top() < top || rect.bottom() > top + height) {
            const double bottom = std::max(0.0, m_flickable->property("contentHeight").toDouble() - height);
            // Puts the match a third of the way down: with height 600 and a match at 3000,
            // contentY becomes 2800, limited to the scrollable range.
            m_flickable->setProperty("contentY", std::clamp(rect.top() - height / 3, 0.0, bottom));
        }
    }
    // Selecting changes no text, so contentsChanged cannot be relied on to update the current
    // number.
    recount();
}
