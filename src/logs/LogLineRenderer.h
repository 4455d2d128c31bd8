#pragma once

#include "LogModel.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <array>

class QTextCursor;

// One run of a rendered log line: its characters and their look.
struct LogSpan {
    QString text;
    QTextCharFormat format;
};

// Turns a log record into one line of coloured text: time, level letter,
// source and the message, whose ">>…<<" markup becomes links. Text is only
// ever inserted as characters with formats, never read as HTML, so a
// message holding "<b>" or "&amp;" shows exactly that.
//
// Links are anchors with a "velmux-open:" or "velmux-copy:" value. The
// document hashes each inserted format and looks it up among those it holds,
// comparing property by property, so the insert is what a line costs: the
// formats are made once per renderer (a link's gets only its value per
// link), carry no font (the document's default font is the log font, which
// LogTextView sets whenever it rebuilds), and the plain text between links
// is one run.
class LogLineRenderer {
public:
    // Link values carried by the characters of a link.
    static constexpr QLatin1StringView openScheme { "velmux-open:" };
    static constexpr QLatin1StringView copyScheme { "velmux-copy:" };

    static QColor background();

    // "Monaco" where installed, else the system's fixed-pitch font, the
    // design's size in points drawn as as many pixels.
    static QFont fontFor(double pointSize);

    LogLineRenderer();

    QList<LogSpan> spans(const LogModel &record) const;
    // The line's characters, as the user sees and exports them.
    QString plainText(const LogModel &record) const;
    // Inserts the line at the cursor; returns its length in the document
    // (UTF-16 units, a line break inside it one).
    qsizetype insert(QTextCursor &cursor, const LogModel &record) const;

private:
    static QTextCharFormat coloured(const QColor &colour);
    static QTextCharFormat link(const QColor &colour);
    static QTextCharFormat linkTo(const QTextCharFormat &link, const QString &href);
    void appendMessage(QList<LogSpan> &spans, const QString &data) const;

    // Made once: every line shares them, and a document finds a format it
    // already holds fastest when it is the same shared one.
    QTextCharFormat m_time;
    QTextCharFormat m_source;
    QTextCharFormat m_message;
    std::array<QTextCharFormat, size_t(LogLevel::None) + 1> m_levels;
    // Links without their value.
    QTextCharFormat m_openLink;
    QTextCharFormat m_copyLink;
};
