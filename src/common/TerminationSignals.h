#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a signal on the main thread, so the session
// ending, a terminal's Ctrl+C or the launcher ending the service quit the
// ordinary way. The handler only writes a byte to a socket, which works
// whichever thread the signal lands on.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handler if that has not happened yet.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Installs the handler without anything to read what it catches yet: a
    // program that can be asked to end while it is still starting calls this
    // first thing, and signals caught meanwhile are delivered once an object
    // of this class exists and the event loop runs.
    static void install();

Q_SIGNALS:
    void received(int signal);

private:
    static void handle(int signal);
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
