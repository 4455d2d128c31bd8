#pragma once

#include "Alerts.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QWindow>

// Alerts as message boxes opened without a nested event loop, each belonging
// to one window: while that window is on screen the box is transient for it
// (centred over it and kept above it by the window manager); while it is
// hidden or minimised the box is a raised top-level dialog of its own; before
// the window exists, and while it is being mapped, the box waits for it.
//
// The application's instance serves the main window; over(window) gives
// another window (the create-tunnel window) alerts of its own, which close
// unanswered when that window goes away. A transient of a minimised window
// would be minimised with it, hence the raised dialog then. The window
// manager reads WM_TRANSIENT_FOR only when a window is mapped, so an open
// box is unmapped and mapped again when its window appears or goes.
// closeAll() closes every open alert of every window and cancels their
// futures, so code waiting on an answer never runs: quitting uses it,
// because Qt lets a message box without an escape button refuse to close,
// which would hold the launcher. The first button is the default.
class MessageBoxAlerts : public QObject, public Alerts {
    Q_OBJECT

public:
    // The window comes later, through setWindow.
    MessageBoxAlerts();
    ~MessageBoxAlerts() override;

    void setWindow(QWindow *window);

    QFuture<void> warning(const QString &title, const QString &message) override;
    QFuture<void> information(const QString &title, const QString &message, const QString &button) override;
    QFuture<int> confirm(const QString &title, const QString &message, const QStringList &buttons) override;
    QFuture<int> critical(const QString &title, const QString &message, const QStringList &buttons) override;
    std::unique_ptr<Alerts> over(QWindow *window) override;
    void closeAll() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Placement { Wait, OverWindow, OnItsOwn };

    struct OpenBox {
        QPointer<QMessageBox> box;
        std::shared_ptr<QPromise<int>> answer;
    };

    MessageBoxAlerts(MessageBoxAlerts *root, QWindow *window);

    // The future holds the index of the button clicked. An empty button list
    // gives the standard OK button.
    QFuture<int> open(
        QMessageBox::Icon icon, const QString &title, const QString &message, const QStringList &buttons);
    Placement placementNow() const;
    void followWindow();
    void place(QMessageBox *box);
    void closeOwn();

    // The alerts of the main window keep track of every other window's, so
    // that closing all of them reaches each one.
    QPointer<MessageBoxAlerts> m_root;
    QList<QPointer<MessageBoxAlerts>> m_others;
    QPointer<QWindow> m_window;
    Placement m_placement = Placement::Wait;
    QList<OpenBox> m_open;
};
