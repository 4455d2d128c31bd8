/*
 * Turns a symbol name into a resource path by an exact, case-sensitive lookup in a fixed table.
 * SymbolIcon calls it to warn about a name without an icon and SymbolIconCache to find the file to
 * parse, so both agree on which names exist.
 */
#include "SymbolIconPath.h"

#include <QHash>

// The table is built on the first call, guarded by the language, and is constant from then on, so
// several threads can look names up at once.
QString symbolIconPath(const QString &symbol)
{
    // Views name icons by symbol; this is the only place that knows which
    // bundled file stands for which symbol.
    static const QHash<QString, QString> files {
        { QStringLiteral("plus"), QStringLiteral("plus") },
        { QStringLiteral("arrow.clockwise"), QStringLiteral("refresh") },
        { QStringLiteral("checkmark"), QStringLiteral("check") },
        { QStringLiteral("arrow.up.arrow.down"), QStringLiteral("swap-vertical") },
        { QStringLiteral("line.3.horizontal.decrease"), QStringLiteral("filter-variant") },
        { QStringLiteral("line.3.horizontal.decrease.circle.fill"), QStringLiteral("filter-variant-circle") },
        { QStringLiteral("star"), QStringLiteral("star-outline") },
        { QStringLiteral("star.fill"), QStringLiteral("star") },
        { QStringLiteral("trash"), QStringLiteral("trash-can-outline") },
        { QStringLiteral("pencil"), QStringLiteral("pencil-outline") },
        { QStringLiteral("doc.on.doc"), QStringLiteral("content-copy") },
        { QStringLiteral("xmark.circle.fill"), QStringLiteral("close-circle") },
        { QStringLiteral("info.circle"), QStringLiteral("information-outline") },
        { QStringLiteral("arrow.up"), QStringLiteral("arrow-up") },
        { QStringLiteral("arrow.down"), QStringLiteral("arrow-down") },
        { QStringLiteral("link"), QStringLiteral("link-variant") },
        { QStringLiteral("questionmark.circle"), QStringLiteral("help-circle-outline") },
        { QStringLiteral("server.rack"), QStringLiteral("server") },
        { QStringLiteral("doc.text"), QStringLiteral("file-document-outline") },
        { QStringLiteral("gearshape"), QStringLiteral("cog-outline") },
        { QStringLiteral("checkmark.circle.fill"), QStringLiteral("check-circle") },
        { QStringLiteral("exclamationmark.triangle"), QStringLiteral("alert-outline") },
        { QStringLiteral("square.and.arrow.down"), QStringLiteral("tray-arrow-down") },
        { QStringLiteral("chevron.down"), QStringLiteral("chevron-down") },
    };
    // A find rather than a plain value lookup, so that a missing name returns early instead of
    // yielding a path without a file name.
    const auto file = files.constFind(symbol);
    if (file == files.cend())
        return {};
    // Table values are bare file names, as the folder and suffix are added here: "star.fill" ends
    // in "star.svg", while "star" ends in "star-outline.svg".
    return QStringLiteral(":/orvane/icons/%1.svg").arg(*file);
}
