#pragma once

#include "LogActions.h"

#include <QtQml/qqmlregistration.h>

class Pasteboard;

// The log text's actions in the launcher: a copy link's text goes to the
// platform's clipboard. Without a clipboard nothing is copied; a refusal is
// the caller's to show (the log page shows only what was copied).
class PasteboardLogActions : public LogActions {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the launcher model.")

public:
    explicit PasteboardLogActions(Pasteboard *pasteboard, QObject *parent = nullptr);

    bool copyText(const QString &text) override;

private:
    Pasteboard *m_pasteboard;
};
