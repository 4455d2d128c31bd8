#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the log text asks of the rest of the launcher and needs an answer
// to: putting a copy link's text on the clipboard, which belongs to the
// platform. The model implements it; the views see only this.
class LogActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the launcher model.")

public:
    using QObject::QObject;

    // Puts the text on the clipboard; false when the clipboard did not
    // take it.
    Q_INVOKABLE virtual bool copyText(const QString &text) = 0;
};
