#pragma once

#include <QString>

// The resource path of the bundled icon drawn for a symbol name such as
// "star.fill", or an empty string for a name the launcher has no icon for.
QString symbolIconPath(const QString &symbol);
