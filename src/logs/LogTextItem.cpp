/*
 * Shows a document's text in a Qt Quick scene, drawing only what the viewport uncovers. Changes of
 * text, size, padding or viewport end in polish(); updatePolish() then has the layout lay out the
 * lines in view and fits the painted child over them, and that child's painting comes back to
 * LogTextItem::paint. Input handlers that move the text cursor then call selectionMoved(), which
 * compares it with the ends last reported. Three coordinate systems meet: the item's, the
 * document's, which starts inside the padding, and the painter's, which starts at the visible
 * part's corner.
 */
#include "LogTextItem.h"

#include "LogTextLayout.h"

#include <QAccessible>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace {

// Paints the part of the text it covers: as large as the visible part, not
// as the whole text, so its texture stays the size of the view.
class VisiblePart : public QQuickPaintedItem {
public:
    explicit VisiblePart(LogTextItem *text)
        : QQuickPaintedItem(text)
        , m_text(text)
    {
    }

    // The child's position is in its parent's coordinates, so this rect is the part of the text
    // item that the child covers.
    void paint(QPainter *painter) override { m_text->paint(painter, QRectF(position(), size())); }

private:
    LogTextItem *m_text;
};

} // namespace

LogTextItem::LogTextItem(QQuickItem *parent)
    : QQuickItem(parent)
    , m_document(new QTextDocument(this))
    , m_painter(new VisiblePart(this))
{
    m_document->setUndoRedoEnabled(false);
    m_document->setDocumentMargin(0);
    m_layout = new LogTextLayout(m_document);
    m_document->setDocumentLayout(m_layout);
    m_cursor = QTextCursor(m_document);
    connect(m_layout, &LogTextLayout::documentSizeChanged, this, &LogTextItem::updateSize);
    connect(m_layout, &LogTextLayout::update, this, &QQuickItem::polish);
    // Removing leading lines moves the selection with its text.
    connect(m_document, &QTextDocument::contentsChange, this, &LogTextItem::selectionMoved);
    connect(m_document, &QTextDocument::contentsChanged, this, [this] {
        // The cached text goes before the signal, so a reader answering textChanged gets the new
        // lines.
        m_text.reset();
        Q_EMIT textChanged();
    });
    connect(this, &LogTextItem::colorsChanged, this, &QQuickItem::polish);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setCursor(Qt::IBeamCursor);
    updateSize();
}

LogTextItem::~LogTextItem() = default;

void LogTextItem::setViewport(QQuickItem *viewport)
{
    if (m_viewport == viewport)
        return;
    if (m_viewport)
        disconnect(m_viewport, nullptr, this, nullptr);
    m_viewport = viewport;
    if (viewport) {
        connect(viewport, &QQuickItem::widthChanged, this, &LogTextItem::viewportMoved);
        connect(viewport, &QQuickItem::heightChanged, this, &LogTextItem::viewportMoved);
        // A Flickable's scrolling moves this item inside it.
        if (viewport->metaObject()->indexOfSignal("contentYChanged()") >= 0) {
            // The viewport is known only as a QQuickItem, which has no such signals, so they are
            // connected by name; viewportMoved has to stay a slot for that.
            connect(viewport, SIGNAL(contentXChanged()), this, SLOT(viewportMoved()));
            connect(viewport, SIGNAL(contentYChanged()), this, SLOT(viewportMoved()));
        }
    }
    viewportMoved();
    Q_EMIT viewportChanged();
}

QFont LogTextItem::font() const
{
    return m_document->defaultFont();
}

void LogTextItem::setFont(const QFont &font)
{
    if (m_document->defaultFont() == font)
        return;
    m_document->setDefaultFont(font);
    Q_EMIT fontChanged();
}

void LogTextItem::setWrapMode(WrapMode mode)
{
    if (m_wrapMode == mode)
        return;
    m_wrapMode = mode;
    applyTextWidth();
    Q_EMIT wrapModeChanged();
}

void LogTextItem::setPadding(qreal padding)
{
    if (m_padding == padding)
        return;
    m_padding = padding;
    applyTextWidth();
    // Without wrapping the layout's width stays -1 and it signals nothing, so the new size and
    // visible rect are worked out here.
    updateSize();
    viewportMoved();
    Q_EMIT paddingChanged();
}

void LogTextItem::applyTextWidth()
{
    // A 100 wide item with a padding of 8 leaves 84 for the text. An item narrower than its two
    // paddings gives 0, since a negative width would mean no wrapping.
    m_layout->setTextWidth(m_wrapMode == NoWrap ? -1 : std::max(width() - 2 * m_padding, 0.0));
}

void LogTextItem::updateSize()
{
    const QSizeF size = m_layout->documentSize();
    setImplicitSize(size.width() + 2 * m_padding, size.height() + 2 * m_padding);
    polish();
}

void LogTextItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only a new width wraps lines differently. A height that follows the implicit height set by
    // updateSize() comes back here with the same width, which ends the round.
    if (newGeometry.width() != oldGeometry.width() && m_wrapMode != NoWrap)
        applyTextWidth();
    viewportMoved();
}

// The part of this item inside the viewport: all of it without one.
QRectF LogTextItem::visibleRect() const
{
    const QRectF all = boundingRect();
    if (!m_viewport)
        return all;
    return mapRectFromItem(m_viewport, QRectF(0, 0, m_viewport->width(), m_viewport->height()))
        .intersected(all);
}

void LogTextItem::viewportMoved()
{
    // At a padding of 8, the item's y of 8 is the document's 0. The layout also reads this rect's
    // height when the text or width changes, which may come before the next polish.
    m_layout->setVisibleRect(visibleRect().translated(-m_padding, -m_padding));
    polish();
}

// Once a frame at most: the lines in view are laid out, then the painted
// part moves over them and draws them.
void LogTextItem::updatePolish()
{
    m_layout->setVisibleRect(visibleRect().translated(-m_padding, -m_padding));
    m_layout->layOutVisibleBlocks();
    const QRectF visible = visibleRect();
    m_painter->setPosition(visible.topLeft());
    m_painter->setSize(visible.size());
    // The fill covers the whole square texture, so with rounded corners it is transparent and
    // paint() fills the rounded shape instead.
    m_painter->setFillColor(m_cornerRadius > 0 ? QColor(Qt::transparent) : m_backgroundColor);
    m_painter->update();
}

void LogTextItem::paint(QPainter *painter, const QRectF &rect) const
{
    if (m_cornerRadius > 0) {
        // The rounding follows the viewport, not the painted part: when the text ends above the
        // viewport's bottom, the lower corners fall outside what is painted.
        const QRectF frame = m_viewport
            ? mapRectFromItem(m_viewport, QRectF(0, 0, m_viewport->width(), m_viewport->height()))
            : boundingRect();
        QPainterPath rounded;
        rounded.addRoundedRect(frame.translated(-rect.topLeft()), m_cornerRadius, m_cornerRadius);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(rounded, m_backgroundColor);
        // The path is relative to the painted part, so the clip is set before the painter moves to
        // document coordinates.
        painter->setClipPath(rounded);
    }
    const QPointF origin(m_padding, m_padding);
    // With a padding of 8 and a part starting at y 1000, document y 992 lands on the painter's 0
    // and is also the top of the clip.
    painter->translate(origin - rect.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = rect.translated(-origin);
    if (m_cursor.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = m_cursor;
        selection.format.setBackground(m_selectionColor);
        selection.format.setForeground(m_selectedTextColor);
        context.selections.append(selection);
    }
    m_layout->draw(painter, context);
}

QString LogTextItem::selectedText() const
{
    // The document's paragraph separators read as line breaks.
    return m_cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

QString LogTextItem::text() const
{
    if (!m_text)
        m_text = m_document->toPlainText();
    return *m_text;
}

void LogTextItem::setCursorPosition(int position)
{
    // characterCount() includes the final paragraph separator: "abc" counts 4 and its last
    // position is 3, and an empty document counts 1 and allows only 0.
    m_cursor.setPosition(std::clamp(position, 0, m_document->characterCount() - 1));
    selectionMoved();
}

void LogTextItem::select(int start, int end)
{
    const int last = m_document->characterCount() - 1;
    // The start becomes the anchor and the end the caret, so select(5, 2) covers the same text as
    // select(2, 5) with the caret in front.
    m_cursor.setPosition(std::clamp(start, 0, last));
    m_cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
    selectionMoved();
}

void LogTextItem::selectAll()
{
    m_cursor.select(QTextCursor::Document);
    selectionMoved();
}

void LogTextItem::copy() const
{
    if (m_cursor.hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

QRectF LogTextItem::positionToRectangle(int position) const
{
    return m_layout->cursorRect(position).translated(m_padding, m_padding);
}

int LogTextItem::positionAt(qreal x, qreal y) const
{
    // The fuzzy hit takes a nearby position, so a drag can go on selecting beside or below the
    // lines.
    return m_layout->hitTest(QPointF(x - m_padding, y - m_padding), Qt::FuzzyHit);
}

QString LogTextItem::linkAt(qreal x, qreal y) const
{
    return m_layout->anchorAt(QPointF(x - m_padding, y - m_padding));
}

void LogTextItem::selectionMoved()
{
    if (m_cursor.selectionStart() != m_shownSelectionStart
        || m_cursor.selectionEnd() != m_shownSelectionEnd) {
        // Stored before the signal, so a handler that moves the selection again is compared with
        // the new ends.
        m_shownSelectionStart = m_cursor.selectionStart();
        m_shownSelectionEnd = m_cursor.selectionEnd();
        polish();
        Q_EMIT selectionChanged();
        if (QAccessible::isActive()) {
            QAccessibleTextSelectionEvent selection(this, m_shownSelectionStart, m_shownSelectionEnd);
            selection.setCursorPosition(m_cursor.position());
            QAccessible::updateAccessibility(&selection);
        }
    }
}

// Copy and select-all belong to the text while it has the focus, before any
// shortcut of the window.
bool LogTextItem::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            // Accepting the override makes Qt deliver the key as a normal press, which
            // keyPressEvent() handles.
            event->accept();
            return true;
        }
    }
    return QQuickItem::event(event);
}

void LogTextItem::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else
        event->ignore();
}

void LogTextItem::mousePressEvent(QMouseEvent *event)
{
    forceActiveFocus(Qt::MouseFocusReason);
    const QPointF point = event->position();
    const int position = positionAt(point.x(), point.y());
    m_cursor.setPosition(position,
        event->modifiers().testFlag(Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    // A link is activated on release, and only if the release is on the same link with no text
    // selected in between.
    m_pressedLink = linkAt(point.x(), point.y());
    // A drag selects text; the Flickable around must not take it to scroll.
    setKeepMouseGrab(true);
    selectionMoved();
}

void LogTextItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_cursor.setPosition(positionAt(event->position().x(), event->position().y()));
    m_cursor.select(QTextCursor::WordUnderCursor);
    // The release that ends the double-click then finds no link to activate.
    m_pressedLink.clear();
    selectionMoved();
}

void LogTextItem::mouseMoveEvent(QMouseEvent *event)
{
    m_cursor.setPosition(positionAt(event->position().x(), event->position().y()), QTextCursor::KeepAnchor);
    if (m_cursor.hasSelection())
        m_pressedLink.clear();
    selectionMoved();
}

void LogTextItem::mouseReleaseEvent(QMouseEvent *event)
{
    setKeepMouseGrab(false);
    // Emptied before the signal, so one press activates at most one link.
    const QString link = std::exchange(m_pressedLink, QString());
    if (!link.isEmpty() && linkAt(event->position().x(), event->position().y()) == link)
        Q_EMIT linkActivated(link);
}

void LogTextItem::hoverMoveEvent(QHoverEvent *event)
{
    setHoveredLink(linkAt(event->position().x(), event->position().y()));
}

void LogTextItem::hoverLeaveEvent(QHoverEvent *)
{
    setHoveredLink(QString());
}

void LogTextItem::setHoveredLink(const QString &link)
{
    // Moves within one link stop here, so the cursor shape and the signal follow only a change of
    // link.
    if (m_hoveredLink == link)
        return;
    m_hoveredLink = link;
    setCursor(link.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    Q_EMIT hoveredLinkChanged();
}
