/*
 * Keeps a height, width and line count for each block of a document, so that sizes and positions
 * can be told without real text layout of the whole. Entries stand in block order, one per block;
 * a change of the text or of the wrap width puts estimates in, and laying out a block makes its
 * entry exact. New heights clear m_topsValid, and tops() sums them again when a position is next
 * asked for. The lines themselves live in the document's QTextLayouts, which can be dropped while
 * the entry here still holds.
 */
#include "LogTextLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The widest line a QTextLayout holds: lines that never wrap get this width.
constexpr qreal unboundedWidth = 8388607.0;

// Characters of the East Asian scripts take two columns of a fixed-pitch font.
bool isWide(QChar c)
{
    // A rough test: everything from this code on counts as wide, arrows (0x2190) included, as it
    // serves only the estimate.
    return c.unicode() >= 0x1100;
}

} // namespace

LogTextLayout::LogTextLayout(QTextDocument *document)
    : QAbstractTextDocumentLayout(document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        m_blocks.push_back(estimate(block));
}

void LogTextLayout::setTextWidth(qreal width)
{
    if (m_textWidth == width)
        return;
    m_textWidth = width;
    const qreal wrapsAt = width < 0 ? unboundedWidth : width;
    // A line that fits on one line at either width keeps its height.
    QTextBlock block = document()->begin();
    for (Metrics &metrics : m_blocks) {
        if (!metrics.exact || metrics.lines != 1 || metrics.width > wrapsAt)
            metrics = estimate(block);
        block = block.next();
    }
    m_topsValid = false;
    layOutVisibleBlocks();
    // The last lines are laid out too, so a view held at the end has exact heights there. With few
    // blocks the start is negative, which layOutBlocks() cuts to 0.
    layOutBlocks(int(m_blocks.size()) - rowsInView(), int(m_blocks.size()));
    changed();
}

// How many lines fill the visible rect, for the blocks a reader at the
// bottom sees.
int LogTextLayout::rowsInView() const
{
    // A rect 300 high and lines of 16 give 18 + 1 = 19, the extra one for a line partly in view.
    // The floor of 1 avoids a division by zero.
    const qreal lineHeight = std::max(fontMetricsOf(document()->lastBlock()).lineHeight, qreal(1));
    return int(m_visibleRect.height() / lineHeight) + 1;
}

void LogTextLayout::setVisibleRect(const QRectF &rect)
{
    m_visibleRect = rect;
}

void LogTextLayout::layOutVisibleBlocks()
{
    // A block laid out may be taller or shorter than its estimate, which
    // moves the blocks below it: look again until all in view are exact.
    bool laidOut = true;
    for (int round = 0; laidOut && round < 4 && !m_blocks.empty(); ++round) {
        laidOut = false;
        // Each round finds the blocks by the heights the round before made exact; the limit of
        // four bounds the work.
        const int first = blockIndexAt(m_visibleRect.top());
        const int last = blockIndexAt(m_visibleRect.bottom());
        for (int i = first; i <= last; ++i)
            laidOut = laidOut || !m_blocks[size_t(i)].exact;
        layOutBlocks(first, last + 1);
    }
    if (laidOut)
        changed();
}

// Lays out the blocks [from, to) that have only an estimate.
void LogTextLayout::layOutBlocks(int from, int to)
{
    from = std::max(from, 0);
    to = std::min(to, int(m_blocks.size()));
    if (from >= to)
        return;
    QTextBlock block = document()->findBlockByNumber(from);
    for (int i = from; i < to && block.isValid(); ++i, block = block.next()) {
        if (!m_blocks[size_t(i)].exact) {
            m_blocks[size_t(i)] = layOut(block);
            m_topsValid = false;
        }
    }
}

LogTextLayout::Metrics LogTextLayout::layOut(const QTextBlock &block) const
{
    QTextLayout *layout = block.layout();
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(m_textWidth < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    Metrics metrics { 0, 0, 0, true };
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(m_textWidth < 0 ? unboundedWidth : m_textWidth);
        // The sum so far is the height of the lines above, and so the top of this one.
        line.setPosition(QPointF(0, metrics.height));
        metrics.height += line.height();
        // The text's own width is taken, because without wrapping the line itself is
        // unboundedWidth wide.
        metrics.width = std::max(metrics.width, line.naturalTextWidth());
        ++metrics.lines;
    }
    layout->endLayout();
    ++m_layoutCount;
    return metrics;
}

// Drawing and hit tests may meet a block whose layout the document dropped
// (its text or formats changed) while its height still holds.
void LogTextLayout::ensureLaidOut(const QTextBlock &block) const
{
    // The returned metrics are not stored, so no top moves and the tops that draw() holds by
    // reference stay valid.
    if (block.layout()->lineCount() == 0)
        layOut(block);
}

LogTextLayout::Metrics LogTextLayout::estimate(const QTextBlock &block) const
{
    const FontMetrics &font = fontMetricsOf(block);
    const QString text = block.text();
    const auto columns = qsizetype(text.size() + std::count_if(text.begin(), text.end(), isWide));
    // 100 characters, 10 of them wide, make 110 columns; at an advance of 8 that is 880, or 3
    // lines at a width of 300. An empty block still counts one line, and a width of 0 is not
    // divided by.
    const qreal width = qreal(columns) * font.advance;
    const int lines = m_textWidth <= 0 ? 1 : std::max(1, int(std::ceil(width / m_textWidth)));
    return { lines * font.lineHeight, m_textWidth <= 0 ? width : std::min(width, m_textWidth), lines, false };
}

const LogTextLayout::FontMetrics &LogTextLayout::fontMetricsOf(const QTextBlock &block) const
{
    const QTextBlock::iterator first = block.begin();
    // The first fragment's format stands for the whole block; an empty block has no fragment and
    // uses its own character format.
    const int format = first.atEnd() ? block.charFormatIndex() : first.fragment().charFormatIndex();
    auto found = m_fontMetrics.find(format);
    if (found == m_fontMetrics.end()) {
        // What the format leaves unset comes from the default font, which is why documentChanged()
        // empties this cache when that font changes.
        const QFont font
            = document()->allFormats().value(format).toCharFormat().font().resolve(document()->defaultFont());
        // A line of one character is as high as QTextLayout makes a line.
        QTextLayout sample(QStringLiteral("x"), font);
        sample.beginLayout();
        QTextLine line = sample.createLine();
        line.setLineWidth(unboundedWidth);
        const qreal lineHeight = line.height();
        sample.endLayout();
        found = m_fontMetrics.insert(format, { lineHeight, QFontMetricsF(font).horizontalAdvance(u'x') });
    }
    // The reference lasts until the cache is next filled or emptied, so callers use it at once.
    return *found;
}

void LogTextLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument *doc = document();
    // This comes first because the estimates below read the font metrics.
    if (doc->defaultFont() != m_defaultFont) {
        m_defaultFont = doc->defaultFont();
        m_fontMetrics.clear();
    }
    const int total = doc->blockCount();
    const int first = doc->findBlock(from).blockNumber();
    // A change of as many characters as it replaces, in as many blocks,
    // changed those blocks in place (highlighting; or a rebuild with a new
    // font): the lines laid out are laid out again, the rest estimated anew.
    const bool inPlace = charsRemoved == charsAdded && total == int(m_blocks.size());
    // In place, 11 characters from position 20 end at 30; position 31 could already be in the next
    // block, which would then count as changed.
    const int end
        = std::min(from + std::max(inPlace ? charsAdded - 1 : charsAdded, 0), doc->characterCount() - 1);
    const int fresh = doc->findBlock(end).blockNumber() - first + 1;
    // What the change replaced: the blocks after it are the same blocks.
    int replaced = int(m_blocks.size()) - total + fresh;
    std::vector<Metrics> before;
    // Deleting 3 of 10 lines at the top gives 10 - 7 + 1 = 4: the first 3 entries go, and the
    // fourth becomes the first with its height kept.
    if (from == 0 && charsAdded == 0 && replaced > 1) {
        // Whole leading lines deleted: the new first line is an old one.
        m_blocks.erase(m_blocks.begin(), m_blocks.begin() + replaced - 1);
    } else if (first < 0 || replaced < 0 || first + replaced > int(m_blocks.size())) {
        // Not a change of the shape above: start over.
        m_blocks.clear();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            m_blocks.push_back(estimate(block));
    } else {
        const auto at = m_blocks.begin() + first;
        if (inPlace)
            before.assign(at, at + replaced);
        // This invalidates the iterator, so the insertion below starts from begin() again.
        m_blocks.erase(at, at + replaced);
        QTextBlock block = doc->findBlockByNumber(first);
        std::vector<Metrics> fresher;
        for (size_t i = 0; i < size_t(fresh); ++i, block = block.next())
            fresher.push_back(i < before.size() && before[i].exact ? layOut(block) : estimate(block));
        m_blocks.insert(m_blocks.begin() + first, fresher.begin(), fresher.end());
    }
    m_topsValid = false;
    // Of 1000 appended lines only the last screenful is laid out here; the others stay estimates
    // until they come into view.
    layOutBlocks(std::max(first, total - rowsInView()), first + fresh);
    changed();
}

void LogTextLayout::changed()
{
    Q_EMIT documentSizeChanged(documentSize());
    Q_EMIT update();
}

const std::vector<qreal> &LogTextLayout::tops() const
{
    if (!m_topsValid) {
        m_tops.resize(m_blocks.size() + 1);
        m_tops[0] = 0;
        m_widest = 0;
        for (size_t i = 0; i < m_blocks.size(); ++i) {
            // Heights of 16, 32 and 16 give 0, 16, 48, 64: each block's top, then the document's
            // height. Without blocks the single 0 remains, so documentSize() can still read the
            // last entry.
            m_tops[i + 1] = m_tops[i] + m_blocks[i].height;
            m_widest = std::max(m_widest, m_blocks[i].width);
        }
        m_topsValid = true;
    }
    return m_tops;
}

int LogTextLayout::blockIndexAt(qreal y) const
{
    const std::vector<qreal> &top = tops();
    // With tops 0, 16, 48, a y of 20 stops at 48, the first top beyond it, and the block before
    // that is 1. Points above or below the text are clamped to the first or last block. Without
    // blocks the result is 0, so callers check for that first.
    const auto after = std::upper_bound(top.begin(), top.end() - 1, y);
    return std::clamp(int(after - top.begin()) - 1, 0, std::max(0, int(m_blocks.size()) - 1));
}

QSizeF LogTextLayout::documentSize() const
{
    // The tops are asked for first because that also brings m_widest up to date.
    const qreal height = tops().back();
    return { m_textWidth < 0 ? m_widest : m_textWidth, height };
}

QRectF LogTextLayout::frameBoundingRect(QTextFrame *) const
{
    return { QPointF(), documentSize() };
}

QRectF LogTextLayout::blockBoundingRect(const QTextBlock &block) const
{
    const int index = block.isValid() ? block.blockNumber() : -1;
    if (index < 0 || index >= int(m_blocks.size()))
        return {};
    return { 0, tops()[size_t(index)], documentSize().width(), m_blocks[size_t(index)].height };
}

QRectF LogTextLayout::cursorRect(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return {};
    ensureLaidOut(block);
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    const qreal top = tops()[size_t(block.blockNumber())];
    if (!line.isValid())
        return { 0, top, 1, m_blocks[size_t(block.blockNumber())].height };
    // The line's y counts from its block's top, so that top is added.
    return { line.cursorToX(position - block.position()), top + line.y(), 1, line.height() };
}

int LogTextLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    if (m_blocks.empty())
        return -1;
    const int index = blockIndexAt(point.y());
    const QTextBlock block = document()->findBlockByNumber(index);
    ensureLaidOut(block);
    const QTextLayout *layout = block.layout();
    const QPointF inBlock = point - QPointF(0, tops()[size_t(index)]);
    const bool exact = accuracy == Qt::ExactHit;
    // An exact hit needs the point on the text itself; beside or below it the answer is -1, so
    // anchorAt() finds no link there.
    if (exact && (inBlock.y() < 0 || inBlock.y() >= m_blocks[size_t(index)].height))
        return -1;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (inBlock.y() >= line.y() + line.height() && i + 1 < layout->lineCount())
            continue;
        if (exact && (inBlock.x() < line.x() || inBlock.x() >= line.x() + line.naturalTextWidth()))
            return -1;
        // An exact hit wants the character under the point, a fuzzy one the nearest gap between
        // characters, where a caret can stand.
        const int at = line.xToCursor(
            inBlock.x(), exact ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters);
        return block.position() + at;
    }
    return exact ? -1 : block.position();
}

void LogTextLayout::draw(QPainter *painter, const PaintContext &context)
{
    if (m_blocks.empty())
        return;
    const QRectF clip = context.clip.isValid() ? context.clip : frameBoundingRect(nullptr);
    const std::vector<qreal> &top = tops();
    painter->setPen(context.palette.color(QPalette::Text));
    int drawn = 0;
    int index = blockIndexAt(clip.top());
    for (QTextBlock block = document()->findBlockByNumber(index);
         block.isValid() && top[size_t(index)] <= clip.bottom(); block = block.next(), ++index) {
        ensureLaidOut(block);
        QList<QTextLayout::FormatRange> selections;
        for (const Selection &selection : context.selections) {
            // A selection from 5 to 30 covers 0 to 10 of a block that starts at 20; for a block
            // outside the selection, start is not below end and nothing is added.
            const int start = std::max(selection.cursor.selectionStart() - block.position(), 0);
            const int end = std::min(selection.cursor.selectionEnd() - block.position(), block.length());
            if (start < end)
                selections.append({ start, end - start, selection.format });
        }
        block.layout()->draw(painter, QPointF(0, top[size_t(index)]), selections, clip);
        ++drawn;
    }
    m_lastDrawnBlocks = drawn;
}
