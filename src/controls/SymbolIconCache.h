#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The bundled icons, each parsed once, and their coloured pictures at each
// size, drawn once and shared by every SymbolIcon. A list of cards scrolling
// by makes and drops icons by the hundred; reading and drawing the same
// file for each would be most of a frame. Safe from any thread (the render
// threads of two windows may ask at once).
namespace SymbolIconCache {

// The symbol's icon in the colour, fitted with its aspect ratio into a
// picture of the given size in device-independent pixels at the ratio; a
// null image for a symbol without an icon or an empty size.
QImage image(const QString &symbol, QSizeF size, qreal devicePixelRatio, const QColor &colour);

} // namespace SymbolIconCache
