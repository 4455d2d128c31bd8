#pragma once

#include "Pasteboard.h"

// The application's clipboard (QClipboard).
class SystemPasteboard : public Pasteboard {
public:
    bool setString(const QString &text) override;
};
