#pragma once

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QHash>
#include <QRectF>

#include <atomic>
#include <vector>

class QTextBlock;

// Lays out a log document one block (line) at a time, for a view that shows
// a few dozen of its thousands of lines.
//
// Every block has a height: exact once the block has been laid out at the
// current width, else an estimate from its length and its font. Only the
// blocks a change touches are looked at, and only those the reader can see
// (the visible rect, or the last lines of the text, where a reader following
// the newest line is) are laid out. A new width keeps the heights of the
// lines it does not wrap differently. Drawing draws only the blocks inside
// the painter's clip.
class LogTextLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT

public:
    explicit LogTextLayout(QTextDocument *document);

    // The width lines wrap at; negative: lines never wrap.
    void setTextWidth(qreal width);
    qreal textWidth() const { return m_textWidth; }
    // The part of the document on screen, in document coordinates.
    void setVisibleRect(const QRectF &rect);
    // Lays out the blocks inside the visible rect that have only an estimate.
    void layOutVisibleBlocks();

    // Blocks laid out since the document was set, and drawn by the last draw.
    int layoutCount() const { return m_layoutCount; }
    int lastDrawnBlocks() const { return m_lastDrawnBlocks; }

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;
    // Where a cursor at this position is drawn, in document coordinates.
    QRectF cursorRect(int position) const;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    struct Metrics {
        qreal height = 0;
        // The widest of its lines.
        qreal width = 0;
        int lines = 0;
        bool exact = false;
    };
    struct FontMetrics {
        qreal lineHeight = 0;
        qreal advance = 0;
    };

    Metrics layOut(const QTextBlock &block) const;
    Metrics estimate(const QTextBlock &block) const;
    const FontMetrics &fontMetricsOf(const QTextBlock &block) const;
    void layOutBlocks(int from, int to);
    void ensureLaidOut(const QTextBlock &block) const;
    int blockIndexAt(qreal y) const;
    int rowsInView() const;
    const std::vector<qreal> &tops() const;
    void changed();

    qreal m_textWidth = -1;
    QRectF m_visibleRect;
    std::vector<Metrics> m_blocks;
    // Prefix sums of the heights (one more entry than blocks), and the widest
    // line; rebuilt when a height changes.
    mutable std::vector<qreal> m_tops;
    mutable qreal m_widest = 0;
    mutable bool m_topsValid = false;
    // By character format index: estimates for a block written in that format.
    mutable QHash<int, FontMetrics> m_fontMetrics;
    QFont m_defaultFont;
    mutable std::atomic<int> m_layoutCount = 0;
    std::atomic<int> m_lastDrawnBlocks = 0;
};
