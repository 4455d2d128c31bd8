#include "SystemPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

bool SystemPasteboard::setString(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    // QClipboard reports nothing; a platform without a clipboard, or an X
    // server that refused the selection, gives back something else.
    return clipboard->text() == text;
}
