#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Numbers for the views written exactly as C's printf("%.Nf") writes them,
// whatever the locale: the binary value is rounded to the nearest, an exact
// tie to the even digit. JavaScript's toFixed and QString::number round a tie
// up (0.125 gives "0.13" there, "0.12" here).
class NumberFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString fixed(double value, int decimals);
};
