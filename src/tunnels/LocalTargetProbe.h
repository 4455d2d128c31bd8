#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class QTimer;
class Tunnel;
class TunnelModel;
class TunnelStore;

// Tells whether the local service behind each enabled tunnel answers: for the
// types that forward to a local TCP target it opens a TCP connection to the
// tunnel's local address and closes it as soon as it is made. A target that
// refuses or does not answer within the time limit marks its tunnel
// (TunnelModel::localTargetUnreachable) until a later try gets through.
//
// Everything runs on the event loop of the thread it lives on; nothing
// blocks. Tries run only while active (the main window shows), at most
// maximumAtOnce at a time, spaced apart, and at most one per tunnel per
// interval. Only the tunnels' own local addresses are contacted, and only when
// they are written
// as addresses: a host name would need a lookup, which may leave the machine.
//
// One probe, owned by the model as `localTargets`; OrvaneLauncherApp makes it
// active while the main window is shown. Each try connects a QTcpSocket and
// closes it at once, sending nothing. The tried types are tcp, http, https,
// stcp and xtcp; "localhost" is the one name tried. Tries wait in a queue
// ordered by due time, served by a precise timer checked against the probe's
// clock. A changed target or a switched-off tunnel drops the old answer. The
// card shows "exclamationmark.triangle" after the node name with "本地服务
// ip:port 未响应", and again beside the buttons while hovered, where its
// tooltip can be read. bench_tunneltab scrolls 5,000 tunnels while 1,333 are
// tried.
// How often, how long and how many tries of LocalTargetProbe; the
// product's limits by default. (Outside the class: a nested type with
// member initializers cannot be a default argument of the class's own
// constructor.)
struct LocalTargetTiming {
    std::chrono::milliseconds interval { 30000 };
    std::chrono::milliseconds timeout { 1000 };
    int maximumAtOnce = 8;
    // Between the starts of two tries. Refused tries end at once, and
    // without a pause the next ones would follow back to back, thousands
    // of sockets and card updates between two frames of a scrolling list.
    std::chrono::milliseconds spacing { 10 };
};

class LocalTargetProbe : public QObject {
    Q_OBJECT

public:
    using Timing = LocalTargetTiming;
    struct Target {
        QHostAddress address;
        quint16 port = 0;
        bool operator==(const Target &) const = default;
    };

    // clock: milliseconds on a steady clock (tests may pass their own).
    explicit LocalTargetProbe(const TunnelStore &store, Timing timing = {},
        std::function<qint64()> clock = {}, QObject *parent = nullptr);
    ~LocalTargetProbe() override;

    // Where a tunnel's traffic goes on this side, when it is one to try.
    static std::optional<Target> targetOf(const Tunnel &proto);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    int triesUnderWay() const { return m_underWay; }

Q_SIGNALS:
    void tryStarted(TunnelModel *tunnel);
    void tryFinished(TunnelModel *tunnel, bool answered);

private:
    struct Entry {
        Target target;
        qint64 due = 0;
        quint64 ticket = 0;
    };
    struct Queued {
        TunnelModel *tunnel;
        quint64 ticket;
    };

    void follow(TunnelModel *tunnel);
    void forgetGone();
    void schedule(TunnelModel *tunnel, Entry &entry, qint64 due, bool first);
    void pump();
    void start(TunnelModel *tunnel, const Entry &entry);
    void finish(TunnelModel *tunnel, quint64 ticket, qint64 started, bool answered);

    const TunnelStore &m_store;
    const Timing m_timing;
    std::function<qint64()> m_clock;
    bool m_active = false;
    int m_underWay = 0;
    qint64 m_lastStart = -1;
    quint64 m_lastTicket = 0;
    // The tunnels to try and when; the queue holds each entry's current
    // ticket (older tickets of the same tunnel are skipped). Tunnels new to
    // the queue go first, tried ones to the back.
    QHash<TunnelModel *, Entry> m_entries;
    std::deque<Queued> m_queue;
    QTimer *m_wakeUp;
};
