#include "WindowWidthSnapper.h"

#include "Preferences.h"
#include "WindowPlacement.h"
#include "WindowWidthAlignment.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {
// A resize that has not changed for this long is taken as finished.
constexpr auto settleTime = std::chrono::milliseconds(250);
} // namespace

WindowWidthSnapper::WindowWidthSnapper(Preferences &preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
    m_settled.setSingleShot(true);
    m_settled.setInterval(settleTime);
    connect(&m_settled, &QTimer::timeout, this, &WindowWidthSnapper::align);
    connect(&m_preferences, &Preferences::alignWindowWidthChanged, this, [this] {
        applySizeIncrements();
        align();
    });
}

void WindowWidthSnapper::attach(QWindow *window)
{
    if (m_window) {
        m_window->disconnect(this);
        m_window->removeEventFilter(this);
    }
    m_window = window;
    m_dragging = false;
    if (!window)
        return;
    window->installEventFilter(this);
    connect(window, &QWindow::widthChanged, this, &WindowWidthSnapper::widthChanged);
    applySizeIncrements();
    align();
}

void WindowWidthSnapper::dragStarted()
{
    m_dragging = true;
    m_draggedWidth = false;
    m_settled.stop();
}

void WindowWidthSnapper::widthChanged()
{
    if (m_dragging)
        m_draggedWidth = true;
    else
        m_settled.start();
}

bool WindowWidthSnapper::eventFilter(QObject *watched, QEvent *event)
{
    // While the compositor runs the drag the window sees no pointer events;
    // the first one after a width change comes once the button is up. (Qt
    // sends a release of its own as the drag starts, before any width
    // change.) A new press ends a drag that never changed the width. The
    // snap then waits for the width to settle like any other: the
    // compositor's last size may still be on its way, and applied after an
    // earlier snap it would show the dragged width once more.
    if (watched == m_window && m_dragging) {
        const QEvent::Type type = event->type();
        const bool pointer = type == QEvent::Enter || type == QEvent::MouseMove
            || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonPress;
        if ((pointer && m_draggedWidth) || type == QEvent::MouseButtonPress) {
            m_dragging = false;
            if (m_draggedWidth)
                m_settled.start();
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowWidthSnapper::applySizeIncrements()
{
    if (!m_window)
        return;
    const bool align = m_preferences.alignWindowWidth();
    m_window->setBaseSize(align ? QSize(int(WindowWidthAlignment::fixedWidth), 0) : QSize());
    m_window->setSizeIncrement(align ? QSize(int(WindowWidthAlignment::columnPitch), 1) : QSize());
}

void WindowWidthSnapper::align()
{
    if (!m_window || !m_preferences.alignWindowWidth())
        return;
    const QScreen *screen = m_window->screen();
    // Without known positions the tiling test would take every full-height
    // window as tiled: only the reported states count then.
    const bool positionsKnown = WindowPlacement::positionsKnown(QGuiApplication::platformName());
    const QRect workArea = screen && positionsKnown ? screen->availableGeometry() : QRect();
    if (WindowWidthAlignment::placedByWindowManager(
            m_window->windowStates(), m_window->frameGeometry(), workArea))
        return;
    const double width = m_window->width();
    const double target = WindowWidthAlignment::alignedWidth(width);
    if (std::abs(target - width) >= 0.5)
        m_window->resize(int(target), m_window->height());
}
