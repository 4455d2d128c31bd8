#pragma once

#include <QApplication>
#include <QMessageBox>

// The alert boxes on screen, for tests that answer or count them.
inline QList<QMessageBox *> visibleAlerts()
{
    QList<QMessageBox *> boxes;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes.append(box);
    }
    return boxes;
}
