#pragma once

#include <QString>

// The desktop's clipboard, for plain text.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // Replaces the clipboard's content with the text; false when the
    // clipboard did not take it.
    virtual bool setString(const QString &text) = 0;
};
