#include "MessageBoxAlerts.h"

#include <QLabel>
#include <QPushButton>

MessageBoxAlerts::MessageBoxAlerts()
    : MessageBoxAlerts(nullptr, nullptr)
{
}

MessageBoxAlerts::MessageBoxAlerts(MessageBoxAlerts *root, QWindow *window)
    : m_root(root ? root : this)
{
    if (window)
        setWindow(window);
}

MessageBoxAlerts::~MessageBoxAlerts()
{
    closeOwn();
}

void MessageBoxAlerts::setWindow(QWindow *window)
{
    if (m_window) {
        m_window->disconnect(this);
        m_window->removeEventFilter(this);
    }
    m_window = window;
    m_placement = placementNow();
    if (window) {
        connect(window, &QWindow::visibilityChanged, this, &MessageBoxAlerts::followWindow);
        window->installEventFilter(this);
        // A window that goes away takes its alerts along, unanswered.
        if (m_root != this)
            connect(window, &QObject::destroyed, this, &MessageBoxAlerts::closeOwn);
    }
    for (const OpenBox &open : std::as_const(m_open))
        place(open.box);
}

QFuture<void> MessageBoxAlerts::warning(const QString &title, const QString &message)
{
    return QFuture<void>(open(QMessageBox::Warning, title, message, {}));
}

QFuture<void> MessageBoxAlerts::information(
    const QString &title, const QString &message, const QString &button)
{
    return QFuture<void>(open(QMessageBox::Information, title, message, { button }));
}

QFuture<int> MessageBoxAlerts::confirm(
    const QString &title, const QString &message, const QStringList &buttons)
{
    return open(QMessageBox::Warning, title, message, buttons);
}

QFuture<int> MessageBoxAlerts::critical(
    const QString &title, const QString &message, const QStringList &buttons)
{
    return open(QMessageBox::Critical, title, message, buttons);
}

std::unique_ptr<Alerts> MessageBoxAlerts::over(QWindow *window)
{
    std::unique_ptr<MessageBoxAlerts> alerts(new MessageBoxAlerts(m_root ? m_root.data() : this, window));
    if (m_root)
        m_root->m_others.append(alerts.get());
    return alerts;
}

void MessageBoxAlerts::closeAll()
{
    if (m_root && m_root != this) {
        m_root->closeAll();
        return;
    }
    closeOwn();
    for (const QPointer<MessageBoxAlerts> &other : std::as_const(m_others)) {
        if (other)
            other->closeOwn();
    }
    m_others.removeAll(nullptr);
}

void MessageBoxAlerts::closeOwn()
{
    const QList<OpenBox> open = std::exchange(m_open, {});
    for (const OpenBox &entry : open) {
        if (!entry.answer->future().isFinished()) {
            entry.answer->future().cancel();
            entry.answer->finish();
        }
        // Possibly from inside one of the box's own signals: not deleted here.
        if (entry.box) {
            entry.box->hide();
            entry.box->deleteLater();
        }
    }
}

QFuture<int> MessageBoxAlerts::open(
    QMessageBox::Icon icon, const QString &title, const QString &message, const QStringList &buttons)
{
    auto answer = std::make_shared<QPromise<int>>();
    answer->start();
    auto *box = new QMessageBox(icon, QStringLiteral("Orvane Launcher"), title, QMessageBox::NoButton);
    box->setInformativeText(message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Texts come from the service and the system: never read them as markup.
    // The box's own format reaches only the title's label, not the
    // message's.
    box->setTextFormat(Qt::PlainText);
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> added;
    if (buttons.isEmpty()) {
        // The interface is Chinese whatever the system language, and Qt's
        // own button text would follow the system.
        QPushButton *ok = box->addButton(QMessageBox::Ok);
        ok->setText(QStringLiteral("好"));
        added.append(ok);
    }
    for (const QString &text : buttons)
        added.append(box->addButton(text, QMessageBox::AcceptRole));
    // The first button answers Return, as the alerts of the design do.
    box->setDefaultButton(qobject_cast<QPushButton *>(added.first()));
    QObject::connect(box, &QMessageBox::buttonClicked, box, [answer, added](QAbstractButton *button) {
        if (answer->future().isFinished())
            return;
        answer->addResult(int(added.indexOf(button)));
        answer->finish();
    });
    // A box that goes away unanswered cancels its future.
    QObject::connect(box, &QObject::destroyed, this, [this, answer] {
        m_open.removeIf([&answer](const OpenBox &open) { return open.answer == answer; });
        if (answer->future().isFinished())
            return;
        answer->future().cancel();
        answer->finish();
    });
    m_open.append({ box, answer });
    place(box);
    return answer->future();
}

MessageBoxAlerts::Placement MessageBoxAlerts::placementNow() const
{
    if (!m_window)
        return Placement::Wait;
    // A minimised window would take the alerts that are transient for it
    // down with it.
    if (!m_window->isVisible() || m_window->visibility() == QWindow::Minimized)
        return Placement::OnItsOwn;
    // Until the window manager has placed a window that is being mapped its
    // position is unknown, and an alert centred over it would land in the
    // corner.
    return m_window->isExposed() ? Placement::OverWindow : Placement::Wait;
}

bool MessageBoxAlerts::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Expose)
        followWindow();
    return QObject::eventFilter(watched, event);
}

void MessageBoxAlerts::followWindow()
{
    const Placement placement = placementNow();
    if (placement == m_placement)
        return;
    m_placement = placement;
    for (const OpenBox &open : std::as_const(m_open))
        place(open.box);
}

void MessageBoxAlerts::place(QMessageBox *box)
{
    if (!box)
        return;
    // The window manager reads the transient parent when a window is mapped,
    // so a box already on screen is mapped again with its new one.
    if (box->isVisible())
        box->hide();
    if (m_placement == Placement::Wait)
        return;
    box->winId(); // gives the box its window handle
    box->windowHandle()->setTransientParent(m_placement == Placement::OverWindow ? m_window.data() : nullptr);
    box->open();
    box->raise();
    box->activateWindow();
}
