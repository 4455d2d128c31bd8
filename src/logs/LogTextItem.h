#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QTextCursor>
#include <QTextOption>
#include <QtQml/qqmlregistration.h>

#include <optional>

class LogTextLayout;
class QQuickPaintedItem;
class QTextDocument;

// A read-only, selectable view of a QTextDocument of log lines, as large as
// the text, that lays out and draws only the lines inside its viewport (the
// Flickable it scrolls in): the document's layout is a LogTextLayout, and a
// painted child item the size of the visible part draws that part.
//
// It takes what a reader does with the text: selecting with the mouse (drag,
// shift-click, double-click for a word), Ctrl+C and Ctrl+A, and clicks on
// links (linkActivated, with the link's value), showing a pointing hand over
// a link. The selection follows the document's edits as a QTextCursor does;
// LogTextView puts it back on its characters after each change.
//
// Screen readers read it as Qt Quick's accessible text (role EditableText),
// which takes the text, the caret and the selection from the properties
// text, cursorPosition, selectionStart and selectionEnd.
//
// Why not Qt Quick's TextEdit: Qt 6.4's kept scene-graph nodes for every line
// of its document and rebuilt them on every change (frames of seconds under
// 20,000 lines a second). This item keeps TextEdit's `select`,
// `positionToRectangle`, `selectionStart`/`End` and `selectedText`, and
// `hoveredLink` for the link's tooltip. Its polish, once a frame, lays out
// the blocks inside the viewport. `text` (the lines joined by "\n") is made
// once per change however often it is read, and a caret or selection move is
// announced while assistive technology is active. The painted part is
// clipped to the area's rounded corners (cornerRadius); the log font's size
// is in pixels like every view's.
class LogTextItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QTextDocument *document READ document CONSTANT)
    Q_PROPERTY(QQuickItem *viewport READ viewport WRITE setViewport NOTIFY viewportChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(WrapMode wrapMode READ wrapMode WRITE setWrapMode NOTIFY wrapModeChanged)
    Q_PROPERTY(qreal padding READ padding WRITE setPadding NOTIFY paddingChanged)
    Q_PROPERTY(QColor backgroundColor MEMBER m_backgroundColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor selectionColor MEMBER m_selectionColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor selectedTextColor MEMBER m_selectedTextColor NOTIFY colorsChanged)
    // The viewport's corners are rounded by this much: the background and
    // the text inside them are too (an item's clip is always square).
    Q_PROPERTY(qreal cornerRadius MEMBER m_cornerRadius NOTIFY colorsChanged)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY selectionChanged)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    // The lines joined by "\n". Made once per change of the text, however
    // often it is read between changes.
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // The caret: the selection's moving end; setting it drops the selection.
    Q_PROPERTY(int cursorPosition READ cursorPosition WRITE setCursorPosition NOTIFY selectionChanged)
    Q_PROPERTY(QString hoveredLink READ hoveredLink NOTIFY hoveredLinkChanged)

public:
    // As TextEdit numbers them.
    enum WrapMode {
        NoWrap = QTextOption::NoWrap,
        WrapAtWordBoundaryOrAnywhere = QTextOption::WrapAtWordBoundaryOrAnywhere,
    };
    Q_ENUM(WrapMode)

    explicit LogTextItem(QQuickItem *parent = nullptr);
    ~LogTextItem() override;

    QTextDocument *document() const { return m_document; }
    LogTextLayout *textLayout() const { return m_layout; }
    QQuickItem *viewport() const { return m_viewport; }
    void setViewport(QQuickItem *viewport);
    QFont font() const;
    void setFont(const QFont &font);
    WrapMode wrapMode() const { return m_wrapMode; }
    void setWrapMode(WrapMode mode);
    qreal padding() const { return m_padding; }
    void setPadding(qreal padding);
    int selectionStart() const { return m_cursor.selectionStart(); }
    int selectionEnd() const { return m_cursor.selectionEnd(); }
    QString selectedText() const;
    QString text() const;
    int cursorPosition() const { return m_cursor.position(); }
    void setCursorPosition(int position);
    QString hoveredLink() const { return m_hoveredLink; }

    Q_INVOKABLE void select(int start, int end);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void copy() const;
    // In this item's coordinates, as TextEdit's.
    Q_INVOKABLE QRectF positionToRectangle(int position) const;
    Q_INVOKABLE int positionAt(qreal x, qreal y) const;
    // The link value under a point, or empty.
    Q_INVOKABLE QString linkAt(qreal x, qreal y) const;

    // Draws the part rect of this item (the painted child's area).
    void paint(QPainter *painter, const QRectF &rect) const;

Q_SIGNALS:
    void viewportChanged();
    void fontChanged();
    void wrapModeChanged();
    void paddingChanged();
    void colorsChanged();
    void selectionChanged();
    void textChanged();
    void hoveredLinkChanged();
    void linkActivated(const QString &link);

protected:
    void updatePolish() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;

private Q_SLOTS:
    void viewportMoved();

private:
    QRectF visibleRect() const;
    void applyTextWidth();
    void updateSize();
    void setHoveredLink(const QString &link);
    void selectionMoved();

    QTextDocument *m_document = nullptr;
    LogTextLayout *m_layout = nullptr;
    QQuickPaintedItem *m_painter = nullptr;
    QPointer<QQuickItem> m_viewport;
    WrapMode m_wrapMode = WrapAtWordBoundaryOrAnywhere;
    qreal m_padding = 0;
    QColor m_backgroundColor;
    QColor m_selectionColor;
    QColor m_selectedTextColor;
    qreal m_cornerRadius = 0;
    QTextCursor m_cursor;
    // What selectionChanged last reported.
    int m_shownSelectionStart = 0;
    int m_shownSelectionEnd = 0;
    QString m_hoveredLink;
    QString m_pressedLink;
    mutable std::optional<QString> m_text;
};
