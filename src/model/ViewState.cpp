/*
 * Keeps the shared popup and notice and tells the views when either changes, while windows and
 * alerts are only passed on.
 */
#include "ViewState.h"

#include "Alerts.h"

#include <QTimer>

namespace {

constexpr int noticeDurationMs = 2500;

} // namespace

ViewState::ViewState(Alerts &alerts, QObject *parent)
    : QObject(parent)
    , m_alerts(alerts)
{
}

void ViewState::setPopupContent(QQmlComponent *content)
{
    if (m_popupContent == content)
        return;
    // Otherwise the old content, destroyed later, would clear the slot that now holds its
    // successor.
    if (m_popupContent)
        disconnect(m_popupContent, &QObject::destroyed, this, nullptr);
    m_popupContent = content;
    // Views hear of content that goes away by itself: a popup layer must not
    // stay up over nothing.
    if (content)
        connect(content, &QObject::destroyed, this, [this] {
            m_popupContent = nullptr;
            Q_EMIT popupContentChanged();
        });
    Q_EMIT popupContentChanged();
}

void ViewState::showNotice(const QString &message)
{
    // Tells the timers apart. With notices at 0 and 1000 ms, the first timer fires at 2500, finds
    // generation 2 instead of 1 and does nothing; the second clears the message at 3500.
    const int generation = ++m_noticeGeneration;
    m_noticeMessage = message;
    Q_EMIT noticeMessageChanged();
    QTimer::singleShot(noticeDurationMs, this, [this, generation] {
        if (m_noticeGeneration != generation)
            return;
        m_noticeMessage = QString();
        Q_EMIT noticeMessageChanged();
    });
}

void ViewState::openWindow(const QString &identifier, const QString &value)
{
    Q_EMIT windowRequested(identifier, value);
}

QFuture<void> ViewState::showAlert(const QString &title, const QString &message)
{
    return m_alerts.warning(title, message);
}
