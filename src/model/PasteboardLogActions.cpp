#include "PasteboardLogActions.h"

#include "Pasteboard.h"

PasteboardLogActions::PasteboardLogActions(Pasteboard *pasteboard, QObject *parent)
    : LogActions(parent)
    , m_pasteboard(pasteboard)
{
}

bool PasteboardLogActions::copyText(const QString &text)
{
    return m_pasteboard && m_pasteboard->setString(text);
}
