#pragma once

#include "Alerts.h"

#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QQmlEngine>
#include <QWindow>

#include <deque>

// Alerts drawn inside the main window while it is on screen, one at a time
// in the order they came, for desktops that place every window of their own
// (Wayland compositors centre or cascade a dialog wherever they like, with
// a frame of their own). While the window is hidden or minimised, and for
// other windows, alerts go to the separate ones.
//
// The alert that stands in the window is drawn by AlertLayer above every
// popup: a dimmed modal layer whose panel is an AlertMessage node named by
// the title for screen readers; the focus goes round its buttons and
// returns where it was, and Escape answers a one-button alert. closeAll()
// closes both kinds. The application chooses this class where
// WindowPlacement::positionsKnown() says a program cannot place windows
// (Wayland); on X11 the transient dialogs stay, which its window managers
// centre over the window.
class WindowAlerts : public QObject, public Alerts {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application's alerts")

    Q_PROPERTY(bool open READ isOpen NOTIFY currentChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY currentChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentChanged)
    Q_PROPERTY(QString message READ message NOTIFY currentChanged)
    Q_PROPERTY(QStringList buttons READ buttons NOTIFY currentChanged)

public:
    enum class Kind { Information, Warning, Critical };
    Q_ENUM(Kind)

    explicit WindowAlerts(Alerts &separate, QObject *parent = nullptr);
    ~WindowAlerts() override;

    void setWindow(QWindow *window);

    QFuture<void> warning(const QString &title, const QString &message) override;
    QFuture<void> information(const QString &title, const QString &message, const QString &button) override;
    QFuture<int> confirm(const QString &title, const QString &message, const QStringList &buttons) override;
    QFuture<int> critical(const QString &title, const QString &message, const QStringList &buttons) override;
    std::unique_ptr<Alerts> over(QWindow *window) override;
    void closeAll() override;

    // The alert on show, the first of those waiting.
    bool isOpen() const { return !m_waiting.empty(); }
    Kind kind() const;
    QString title() const;
    QString message() const;
    QStringList buttons() const;

    // The user chose the button at index of the alert on show.
    Q_INVOKABLE void answer(int index);

Q_SIGNALS:
    void currentChanged();

private:
    struct Waiting {
        Kind kind;
        QString title;
        QString message;
        QStringList buttons;
        std::shared_ptr<QPromise<int>> answer;
    };

    bool windowShown() const;
    QFuture<int> open(Kind kind, const QString &title, const QString &message, const QStringList &buttons);
    void closeOwn();
    // Unanswered: their futures are cancelled.
    static void cancel(const std::deque<Waiting> &closed);

    Alerts &m_separate;
    QPointer<QWindow> m_window;
    std::deque<Waiting> m_waiting;
};
