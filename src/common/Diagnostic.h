#pragma once

#include <QString>
#include <QStringList>

// Writes one plain-English line for whoever runs the program from a terminal
// or reads its journal. Flushed at once: the line must be there even when
// the program is killed right after.
void diagnostic(const QString &line);

// The last lines written (at most 50), oldest first, for a support bundle:
// a user who files a report seldom has the terminal the lines went to.
QStringList recentDiagnostics();
