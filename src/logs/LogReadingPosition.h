#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// Where the reader is in the log text, kept by the main window so that it
// outlives the log page: absent (an invalid QVariant, undefined in QML) while
// the view follows the newest line, else the reader's vertical offset. The
// page and its text view are handed this one object, so every level reads and
// writes the same place.
// One shared object rather than an optional value passed down by bindings,
// because each level writing the value back would break the binding above
// it.
class LogReadingPosition : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant offset READ offset WRITE setOffset NOTIFY offsetChanged)

public:
    using QObject::QObject;

    QVariant offset() const { return m_offset; }
    void setOffset(const QVariant &offset);
    bool follows() const { return !m_offset.isValid(); }

Q_SIGNALS:
    void offsetChanged();

private:
    QVariant m_offset;
};
