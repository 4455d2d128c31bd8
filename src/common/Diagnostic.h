#pragma once

#include <QString>

// Writes one plain-English line for whoever runs the program from a terminal
// or reads its journal. Flushed at once: the line must be there even when
// the program is killed right after.
void diagnostic(const QString &line);
