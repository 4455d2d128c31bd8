#pragma once

#include <QString>

// The resource path of the bundled icon drawn for a symbol name such as
// "star.fill", or an empty string for a name the launcher has no icon for.
// src/resources/icons/ holds one SVG set, and this is the only table from
// the names the views use to its files.
QString symbolIconPath(const QString &symbol);
