#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

class Preferences;

// Keeps the main window's width on whole card columns while the preference
// asks for it. Window managers that honour size increments snap the width
// while the user drags; the others (every Wayland compositor) are corrected
// once the drag is over, never during it: a width set while the pointer is
// still held is taken back by the compositor on the next move, and the
// window flickers between the two. A width changed any other way (the
// keyboard, a program) snaps once it has been still for a moment.
class WindowWidthSnapper : public QObject {
    Q_OBJECT

public:
    explicit WindowWidthSnapper(Preferences &preferences, QObject *parent = nullptr);

    void attach(QWindow *window);
    // Snaps the window now, unless the window manager placed it itself
    // (maximised, full screen, tiled).
    void align();

public Q_SLOTS:
    // The window started an interactive resize (QWindow::startSystemResize).
    void dragStarted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void widthChanged();
    void applySizeIncrements();

    Preferences &m_preferences;
    QPointer<QWindow> m_window;
    QTimer m_settled;
    bool m_dragging = false;
    bool m_draggedWidth = false;
};
