#include "LogScrollKeeper.h"

#include <algorithm>
#include <optional>

namespace {

// Closer than this to the bottom counts as at the bottom: the view follows.
constexpr double followDistance = 5;

} // namespace

LogScrollKeeper::LogScrollKeeper(QObject *parent)
    : QObject(parent)
{
}

void LogScrollKeeper::setArea(QObject *area)
{
    if (m_area == area)
        return;
    if (m_area)
        disconnect(m_area, nullptr, this, nullptr);
    m_area = area;
    if (!area)
        return;
    // The visible area's bounds: where it is, and how tall it and the text are.
    connect(area, SIGNAL(contentXChanged()), this, SLOT(trackScroll()));
    connect(area, SIGNAL(contentYChanged()), this, SLOT(trackScroll()));
    connect(area, SIGNAL(heightChanged()), this, SLOT(keepPlaceOnResize()));
    // The text grows or shrinks between updates as lines coming into view
    // are laid out, or wrap at a new width.
    connect(area, SIGNAL(contentHeightChanged()), this, SLOT(keepPlaceOnResize()));
}

void LogScrollKeeper::setReadingPosition(LogReadingPosition *position)
{
    m_readingPosition = position;
}

QVariant LogScrollKeeper::offset() const
{
    return m_readingPosition ? m_readingPosition->offset() : QVariant();
}

void LogScrollKeeper::setOffset(const QVariant &offset)
{
    if (m_readingPosition)
        m_readingPosition->setOffset(offset);
}

double LogScrollKeeper::areaValue(const char *name) const
{
    return m_area ? m_area->property(name).toDouble() : 0;
}

void LogScrollKeeper::beginUpdate()
{
    m_startOffset = offset();
    m_horizontalOffset = areaValue("contentX");
    m_suppressTracking = true;
}

void LogScrollKeeper::linesTrimmed(double height)
{
    if (const QVariant place = offset(); place.isValid())
        setOffset(std::max(0.0, place.toDouble() - height));
}

void LogScrollKeeper::endUpdate()
{
    m_placed = true;
    m_verticalOffsetAfterUpdate = areaValue("contentY");
    QMetaObject::invokeMethod(
        this, [this, startOffset = m_startOffset] { restore(startOffset); }, Qt::QueuedConnection);
}

void LogScrollKeeper::restore(const QVariant &startOffset)
{
    if (m_area && areaValue("contentY") == m_verticalOffsetAfterUpdate) {
        const double bottom = std::max(0.0, areaValue("contentHeight") - areaValue("height"));
        std::optional<double> y;
        if (!startOffset.isValid())
            y = bottom;
        else if (const QVariant place = offset(); place.isValid())
            y = std::clamp(place.toDouble(), 0.0, bottom);
        if (y) {
            m_area->setProperty("contentX", m_horizontalOffset);
            m_area->setProperty("contentY", *y);
        }
    }
    m_suppressTracking = false;
    trackScroll();
}

// A taller or shorter area (the find bar opening, the window resized) is no
// move of the reader's: a reader at the bottom stays there.
void LogScrollKeeper::keepPlaceOnResize()
{
    if (!m_suppressTracking && m_placed && !offset().isValid() && m_area) {
        m_suppressTracking = true;
        m_area->setProperty("contentY", std::max(0.0, areaValue("contentHeight") - areaValue("height")));
        m_suppressTracking = false;
    }
    trackScroll();
}

void LogScrollKeeper::trackScroll()
{
    if (m_suppressTracking || !m_area || !m_placed)
        return;
    m_horizontalOffset = areaValue("contentX");
    const double top = areaValue("contentY");
    const bool atBottom = areaValue("contentHeight") - (top + areaValue("height")) < followDistance;
    setOffset(atBottom ? QVariant() : QVariant(top));
}
