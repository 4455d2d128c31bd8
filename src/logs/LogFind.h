#pragma once

#include "LogTextItem.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QTextDocument;
class LogFindHighlighter;

// Find in the log text: highlights every match of term (ignoring case) in
// the text item's document without changing its text, counts them, and moves
// the selection to the next or previous one, scrolling it into view.
// Nothing is highlighted while term is empty or find is not active.
//
// The highlighting is a QSyntaxHighlighter, which sets formats on the lines'
// layouts only, so the text is never rebuilt; matches are counted once per
// burst of changes. Stepping selects the match and scrolls it into view, as
// the reader's own move. The find bar (LogTab) is built only while open:
// Ctrl+F opens it, Enter / F3 go to the next match, Shift+Enter / Shift+F3
// to the previous one, round the ends, Escape closes it.
class LogFind : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LogTextItem *textItem READ textItem WRITE setTextItem NOTIFY textItemChanged)
    Q_PROPERTY(QQuickItem *flickable MEMBER m_flickable NOTIFY textItemChanged)
    Q_PROPERTY(QString term READ term WRITE setTerm NOTIFY termChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // 1-based number of the selected match; 0 when none is selected.
    Q_PROPERTY(int current READ current NOTIFY countChanged)

public:
    explicit LogFind(QObject *parent = nullptr);
    ~LogFind() override;

    LogTextItem *textItem() const { return m_textItem; }
    void setTextItem(LogTextItem *textItem);
    QString term() const { return m_term; }
    void setTerm(const QString &term);
    bool active() const { return m_active; }
    void setActive(bool active);
    int count() const { return m_count; }
    int current() const { return m_current; }

    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();

Q_SIGNALS:
    void textItemChanged();
    void termChanged();
    void activeChanged();
    void countChanged();

private:
    QTextDocument *document() const;
    void attach();
    void scheduleCount();
    void recount();
    void step(bool backwards);

    QPointer<LogTextItem> m_textItem;
    QPointer<QQuickItem> m_flickable;
    QString m_term;
    bool m_active = false;
    int m_count = 0;
    int m_current = 0;
    bool m_countQueued = false;
    std::unique_ptr<LogFindHighlighter> m_highlighter;
};
