#pragma once

#include "LogActions.h"
#include "LogModel.h"
#include "LogReadingPosition.h"
#include "LogScrollKeeper.h"
#include "LogStore.h"
#include "LogTextItem.h"

#include <QElapsedTimer>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

class QTextDocument;

// Keeps the document of a LogTextItem showing the records of a
// LogStore (all, or one source's), one line each, and keeps the reader's
// place in the Flickable around it.
//
// The text changes as little as it can: records appended to the store are
// appended as lines, records trimmed from its front are deleted as whole
// leading lines (the length of each displayed line is known, so nothing is
// searched), and only a new font or a change that is neither (another
// source, a clear) rebuilds the text. Wrapping is the text item's layout and
// never touches the text. However often the store changes, the text changes
// at most once a frame.
//
// The reader's place is readingPosition, which a LogScrollKeeper keeps:
// absent while the reader is at the bottom (the view then follows new
// lines), else the vertical offset the reader scrolled to, lowered by the
// height of lines trimmed above it.
//
// A copy link's text goes to the clipboard through actions; the view itself
// touches no clipboard.
class LogTextView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LogStore *logs READ logs WRITE setLogs NOTIFY inputsChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY inputsChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY inputsChanged)
    Q_PROPERTY(bool wrapsLines READ wrapsLines WRITE setWrapsLines NOTIFY inputsChanged)
    Q_PROPERTY(int scrollRequest READ scrollRequest WRITE setScrollRequest NOTIFY inputsChanged)
    Q_PROPERTY(LogReadingPosition *readingPosition READ readingPosition WRITE setReadingPosition NOTIFY
            inputsChanged)
    Q_PROPERTY(LogActions *actions READ actions WRITE setActions NOTIFY inputsChanged)
    // The item showing the text, and the Flickable it scrolls in.
    Q_PROPERTY(LogTextItem *textItem READ textItem WRITE setTextItem NOTIFY inputsChanged)
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY inputsChanged)
    // The font of the lines, for the text item's empty lines.
    Q_PROPERTY(QFont font READ font NOTIFY inputsChanged)
    Q_PROPERTY(QColor background READ background CONSTANT)

public:
    explicit LogTextView(QObject *parent = nullptr);

    LogStore *logs() const { return m_logs; }
    void setLogs(LogStore *logs);
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    bool wrapsLines() const { return m_wrapsLines; }
    void setWrapsLines(bool wraps);
    int scrollRequest() const { return m_scrollRequest; }
    void setScrollRequest(int request);
    LogReadingPosition *readingPosition() const { return m_readingPosition; }
    void setReadingPosition(LogReadingPosition *position);
    // The reader's offset; absent while following the newest line.
    QVariant lastScrollOffset() const { return m_scroll.offset(); }
    LogActions *actions() const { return m_actions; }
    void setActions(LogActions *actions);
    LogTextItem *textItem() const { return m_textItem; }
    void setTextItem(LogTextItem *textItem);
    QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *flickable);
    QFont font() const;
    static QColor background();

    // A click on a link of the text: has actions copy a copy link's text
    // (then copied), hands a web address on (openRequested); ignores the
    // rest.
    Q_INVOKABLE void activateLink(const QString &link);
    // Whether a link value is a copy link, which shows no tooltip.
    Q_INVOKABLE static bool isCopyLink(const QString &link);

    // Applies the inputs now instead of in the next step (tests, export).
    void update();

Q_SIGNALS:
    void inputsChanged();
    void copied(const QString &text);
    void openRequested(const QString &url);

private:
    void scheduleUpdate();
    template<class T> void setInput(T &field, const T &value);
    QTextDocument *document() const;
    std::vector<const LogModel *> shownRecords() const;
    void rebuild(const std::vector<const LogModel *> &records);
    struct Trim {
        qsizetype characters = 0;
        double height = 0;
    };
    Trim trimLeadingLines(qsizetype count);
    void appendLines(const std::vector<const LogModel *> &records, size_t from);

    QPointer<LogStore> m_logs;
    QString m_filter;
    double m_fontSize = 12;
    bool m_wrapsLines = true;
    int m_scrollRequest = 0;
    QPointer<LogReadingPosition> m_readingPosition;
    QPointer<LogActions> m_actions;
    QPointer<LogTextItem> m_textItem;
    QPointer<QQuickItem> m_flickable;

    // What the text shows now.
    std::vector<QUuid> m_displayedIds;
    std::vector<qsizetype> m_displayedLengths;
    std::optional<double> m_shownFontSize;
    std::optional<bool> m_shownWrapsLines;
    std::optional<int> m_shownScrollRequest;
    bool m_updateQueued = false;
    QElapsedTimer m_sinceUpdate;
    QTimer m_nextFrame;
    LogScrollKeeper m_scroll;
};
