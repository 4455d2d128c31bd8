#include "LogLineRenderer.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <QTextCursor>

#include <algorithm>
#include <utility>

namespace {

QColor grey(float white)
{
    return QColor::fromRgbF(white, white, white);
}

const QColor timeColour = QColor::fromRgbF(0.31f, 0.55f, 0.86f);
const QColor sourceColour = QColor::fromRgbF(0.96f, 0.87f, 0.70f);
const QColor messageColour = grey(0.75f);
const QColor openLinkColour = QColor::fromRgbF(0.69f, 0.88f, 0.90f);
const QColor copyLinkColour = QColor::fromRgbF(0.94f, 0.90f, 0.55f);

// The levels' colours on the dark log background: the desktop's own grey,
// white and orange do not hold up there, so these are fixed.
QColor levelColour(LogLevel level)
{
    switch (level) {
    case LogLevel::Trace:
    case LogLevel::Debug:
        return QColor(0x8e, 0x8e, 0x93);
    case LogLevel::Info:
    case LogLevel::None:
        return QColor(Qt::white);
    case LogLevel::Warning:
        return QColor(0xff, 0x9f, 0x0a);
    case LogLevel::Error:
        return QColor::fromRgbF(0.86f, 0.31f, 0.21f);
    case LogLevel::Fatal:
        return QColor::fromRgbF(0.72f, 0.14f, 0.0f);
    }
    return QColor(Qt::white);
}

// Shortest, and '.' stops at line breaks, so markup never spans lines.
const QRegularExpression &markup()
{
    static const QRegularExpression pattern(QStringLiteral(">>(.*?)<<"));
    return pattern;
}

bool isWebAddress(const QString &text)
{
    return text.startsWith(u"http://", Qt::CaseInsensitive)
        || text.startsWith(u"https://", Qt::CaseInsensitive);
}

} // namespace

QColor LogLineRenderer::background()
{
    return grey(0.09f);
}

QFont LogLineRenderer::fontFor(double pointSize)
{
    QFont font(QStringLiteral("Monaco"));
    if (!QFontInfo(font).exactMatch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setWeight(QFont::Normal);
    // The design's points are pixels here, as in every other view.
    font.setPixelSize(std::max(1, qRound(pointSize)));
    return font;
}

LogLineRenderer::LogLineRenderer()
    : m_time(coloured(timeColour))
    , m_source(coloured(sourceColour))
    , m_message(coloured(messageColour))
    , m_openLink(link(openLinkColour))
    , m_copyLink(link(copyLinkColour))
{
    for (size_t level = 0; level < m_levels.size(); ++level)
        m_levels[level] = coloured(levelColour(LogLevel(level)));
}

// No font: the document's default font is the log font. A document hashes
// and compares a format property by property with those it holds at every
// insert, so the fewer properties, the cheaper a line.
QTextCharFormat LogLineRenderer::coloured(const QColor &colour)
{
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

QTextCharFormat LogLineRenderer::link(const QColor &colour)
{
    QTextCharFormat format = coloured(colour);
    format.setAnchor(true);
    format.setFontUnderline(true);
    return format;
}

QTextCharFormat LogLineRenderer::linkTo(const QTextCharFormat &link, const QString &href)
{
    QTextCharFormat format = link;
    format.setAnchorHref(href);
    return format;
}

QList<LogSpan> LogLineRenderer::spans(const LogModel &record) const
{
    QList<LogSpan> result {
        { record.time + u' ', m_time },
        { logLevelRawValue(record.level) + u' ', m_levels[size_t(record.level)] },
        { record.source + u' ', m_source },
    };
    appendMessage(result, record.data);
    return result;
}

void LogLineRenderer::appendMessage(QList<LogSpan> &spans, const QString &data) const
{
    // The text between links is one run, markers included: each run is one
    // insert into the document.
    QString plain;
    qsizetype cursor = 0;
    // Markup starts with ">>"; most lines have none and skip the search.
    if (data.contains(u">>")) {
        for (const QRegularExpressionMatch &match : markup().globalMatch(data)) {
            plain += QStringView(data).sliced(cursor, match.capturedStart() - cursor);
            cursor = match.capturedEnd();
            const QString inner = match.captured(1);
            if (inner.isEmpty()) {
                plain += match.capturedView();
                continue;
            }
            const bool web = isWebAddress(inner);
            if (!web)
                plain += u">>";
            if (!plain.isEmpty())
                spans.append({ std::exchange(plain, QString()), m_message });
            spans.append({ inner,
                web ? linkTo(m_openLink, openScheme + inner) : linkTo(m_copyLink, copyScheme + inner) });
            if (!web)
                plain = QStringLiteral("<<");
        }
    }
    if (cursor == 0)
        plain = data;
    else
        plain += QStringView(data).sliced(cursor);
    if (!plain.isEmpty())
        spans.append({ plain, m_message });
}

QString LogLineRenderer::plainText(const LogModel &record) const
{
    QString text;
    for (const LogSpan &span : spans(record))
        text += span.text;
    return text;
}

qsizetype LogLineRenderer::insert(QTextCursor &cursor, const LogModel &record) const
{
    // Counted as the document holds the line: it keeps a "\r\n" in a
    // message as one line break.
    const int start = cursor.position();
    for (const LogSpan &span : spans(record))
        cursor.insertText(span.text, span.format);
    return cursor.position() - start;
}
