#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QtQml/qqmlregistration.h>

class Alerts;

// What several views share and no service knows of: the short notice at the
// bottom of the window, the one modal popup, and warning alerts.
class ViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the launcher model.")
    // A QML Component the main window shows as its one modal popup, or null.
    Q_PROPERTY(QQmlComponent *popupContent READ popupContent WRITE setPopupContent NOTIFY popupContentChanged)
    Q_PROPERTY(QString noticeMessage READ noticeMessage NOTIFY noticeMessageChanged)

public:
    // The main window's tabs, in the order of the sidebar's buttons; the
    // views read them as ViewState.Tunnel and so on.
    enum Tabs { Tunnel, Log, Settings, About };
    Q_ENUM(Tabs)

    explicit ViewState(Alerts &alerts, QObject *parent = nullptr);

    QQmlComponent *popupContent() const { return m_popupContent; }
    // Content that goes away by itself empties the slot again.
    void setPopupContent(QQmlComponent *content);

    // Null while no notice shows.
    QString noticeMessage() const { return m_noticeMessage; }
    int noticeGeneration() const { return m_noticeGeneration; }
    // Shows the message for 2.5 seconds; a newer notice replaces it and gets
    // its own full 2.5 seconds.
    Q_INVOKABLE void showNotice(const QString &message);
    // Asks the application to open a window of the group with this
    // identifier ("create-tunnel"), for the given value.
    Q_INVOKABLE void openWindow(const QString &identifier, const QString &value = QString());
    // Asks the main window to show one of its tabs (when it may: the tunnel
    // tab needs a signed-in account).
    void requestTab(Tabs tab) { Q_EMIT tabRequested(tab); }
    // A warning alert; the future finishes when the user dismisses it.
    QFuture<void> showAlert(const QString &title, const QString &message);
    // The same for views, which never wait for the answer.
    Q_INVOKABLE void showWarning(const QString &title, const QString &message) { showAlert(title, message); }

Q_SIGNALS:
    void popupContentChanged();
    void noticeMessageChanged();
    void windowRequested(const QString &identifier, const QString &value);
    void tabRequested(int tab);

private:
    Alerts &m_alerts;
    QPointer<QQmlComponent> m_popupContent;
    QString m_noticeMessage;
    int m_noticeGeneration = 0;
};
