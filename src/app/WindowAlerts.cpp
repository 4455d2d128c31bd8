/*
 * Shows alerts inside the main window one at a time, or passes them to m_separate when that window
 * is not on screen. The front of m_waiting is the alert on show: the property getters read it, and
 * currentChanged tells the view to read them again. A caller's future gets its result when
 * answer() takes the front off, or is cancelled by closeOwn() or the destructor.
 */
#include "WindowAlerts.h"

namespace {
// The standard button's text: the interface is Chinese whatever the
// system's language.
const QString okButton = QStringLiteral("好");
} // namespace

WindowAlerts::WindowAlerts(Alerts &separate, QObject *parent)
    : QObject(parent)
    , m_separate(separate)
{
}

WindowAlerts::~WindowAlerts()
{
    cancel(std::exchange(m_waiting, {}));
}

void WindowAlerts::setWindow(QWindow *window)
{
    m_window = window;
}

bool WindowAlerts::windowShown() const
{
    // m_window is a QPointer, so a window already destroyed counts as not shown.
    return m_window && m_window->isVisible() && m_window->visibility() != QWindow::Minimized;
}

QFuture<void> WindowAlerts::warning(const QString &title, const QString &message)
{
    if (!windowShown())
        return m_separate.warning(title, message);
    // The conversion drops the button index; finishing and cancelling still reach the caller.
    return QFuture<void>(open(Kind::Warning, title, message, { okButton }));
}

QFuture<void> WindowAlerts::information(const QString &title, const QString &message, const QString &button)
{
    if (!windowShown())
        return m_separate.information(title, message, button);
    return QFuture<void>(open(Kind::Information, title, message, { button }));
}

QFuture<int> WindowAlerts::confirm(const QString &title, const QString &message, const QStringList &buttons)
{
    if (!windowShown())
        return m_separate.confirm(title, message, buttons);
    // With no buttons, answer() would refuse every index and the alert would block those behind
    // it.
    return open(Kind::Warning, title, message, buttons.isEmpty() ? QStringList { okButton } : buttons);
}

QFuture<int> WindowAlerts::critical(const QString &title, const QString &message, const QStringList &buttons)
{
    if (!windowShown())
        return m_separate.critical(title, message, buttons);
    return open(Kind::Critical, title, message, buttons.isEmpty() ? QStringList { okButton } : buttons);
}

std::unique_ptr<Alerts> WindowAlerts::over(QWindow *window)
{
    return m_separate.over(window);
}

void WindowAlerts::closeAll()
{
    closeOwn();
    m_separate.closeAll();
}

QFuture<int> WindowAlerts::open(
    Kind kind, const QString &title, const QString &message, const QStringList &buttons)
{
    auto answer = std::make_shared<QPromise<int>>();
    answer->start();
    m_waiting.push_back({ kind, title, message, buttons, answer });
    // A later alert waits behind the front, so what is on show has not changed.
    if (m_waiting.size() == 1)
        Q_EMIT currentChanged();
    return answer->future();
}

void WindowAlerts::answer(int index)
{
    if (m_waiting.empty() || index < 0 || index >= m_waiting.front().buttons.size())
        return;
    // Held by a copy, since pop_front() destroys the entry that owns the promise's other
    // reference.
    const std::shared_ptr<QPromise<int>> answer = m_waiting.front().answer;
    m_waiting.pop_front();
    Q_EMIT currentChanged();
    // Last: whatever follows the answer may open the next alert.
    answer->addResult(index);
    answer->finish();
}

void WindowAlerts::closeOwn()
{
    if (m_waiting.empty())
        return;
    // Emptied before anything is told: an alert opened in response joins the new queue and is not
    // cancelled with the old ones.
    const std::deque<Waiting> closed = std::exchange(m_waiting, {});
    Q_EMIT currentChanged();
    cancel(closed);
}

void WindowAlerts::cancel(const std::deque<Waiting> &closed)
{
    for (const Waiting &waiting : closed) {
        // cancel() only marks the future; finish() ends it.
        waiting.answer->future().cancel();
        waiting.answer->finish();
    }
}

WindowAlerts::Kind WindowAlerts::kind() const
{
    return m_waiting.empty() ? Kind::Information : m_waiting.front().kind;
}

QString WindowAlerts::title() const
{
    return m_waiting.empty() ? QString() : m_waiting.front().title;
}

QString WindowAlerts::message() const
{
    return m_waiting.empty() ? QString() : m_waiting.front().message;
}

QStringList WindowAlerts::buttons() const
{
    return m_waiting.empty() ? QStringList() : m_waiting.front().buttons;
}
