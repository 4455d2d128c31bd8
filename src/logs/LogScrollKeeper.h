#pragma once

#include "LogReadingPosition.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

// Keeps the reader's place in the scrolling area around the log text while
// lines stream in and old ones are trimmed. The place is a
// LogReadingPosition: absent while the reader is at the bottom (closer than
// five points), and the area then follows the newest line; else the vertical
// offset the reader scrolled to, lowered by the height of lines trimmed
// above it. Only the reader's own scrolling writes it, never the keeper's or
// the text's: from beginUpdate until the area has been put back, after the
// text has its new size, the area's moves are not taken as the reader's.
//
// The area is any object with a Flickable's contentX, contentY, height and
// contentHeight properties and their change signals.
class LogScrollKeeper : public QObject {
    Q_OBJECT

public:
    explicit LogScrollKeeper(QObject *parent = nullptr);

    void setArea(QObject *area);
    void setReadingPosition(LogReadingPosition *position);
    // The reader's offset; absent while following the newest line.
    QVariant offset() const;

    // Before the text changes: notes where the reader is.
    void beginUpdate();
    // Lines this high were taken from the top of the text.
    void linesTrimmed(double height);
    // After the text has changed: in a step of its own, once the text has
    // its new size, back to the bottom for a reader who was there, else to
    // the reader's (lowered) offset; unless the reader scrolled in between,
    // which is the reader's new place.
    void endUpdate();

private Q_SLOTS:
    void trackScroll();
    void keepPlaceOnResize();

private:
    void setOffset(const QVariant &offset);
    void restore(const QVariant &startOffset);
    double areaValue(const char *name) const;

    QPointer<QObject> m_area;
    QPointer<LogReadingPosition> m_readingPosition;
    // Nothing is tracked before the first update: until then the area moves
    // only as it is being built, and would overwrite the place a reader left
    // on an earlier visit.
    bool m_placed = false;
    bool m_suppressTracking = false;
    QVariant m_startOffset;
    double m_horizontalOffset = 0;
    // Where the text was left by the last update: a place other than this
    // when the scroll is restored is the reader's own.
    double m_verticalOffsetAfterUpdate = 0;
};
