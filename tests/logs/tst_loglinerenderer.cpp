/*
 * Checks how a log record becomes coloured text with links. A data row gives a record, the plain
 * text it should read as and its formatted runs; rendersLine() inserts the record into an empty
 * document, and runsOf() turns that document into strings the row can list. The plain text, the
 * document and the returned length must all agree. A separate test covers the font and makes sure
 * that the spans leave family and point size alone.
 */
#include "LogLineRenderer.h"

#include <QFontInfo>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The colours as the log view is meant to show them, by the name a row uses.
QString colourName(const QColor &colour)
{
    const QList<std::pair<QString, QColor>> names {
        { QStringLiteral("time"), QColor::fromRgbF(0.31f, 0.55f, 0.86f) },
        { QStringLiteral("source"), QColor::fromRgbF(0.96f, 0.87f, 0.70f) },
        { QStringLiteral("message"), QColor::fromRgbF(0.75f, 0.75f, 0.75f) },
        { QStringLiteral("open"), QColor::fromRgbF(0.69f, 0.88f, 0.90f) },
        { QStringLiteral("copy"), QColor::fromRgbF(0.94f, 0.90f, 0.55f) },
        { QStringLiteral("error"), QColor::fromRgbF(0.86f, 0.31f, 0.21f) },
        { QStringLiteral("fatal"), QColor::fromRgbF(0.72f, 0.14f, 0.0f) },
        { QStringLiteral("white"), QColor(Qt::white) },
    };
    for (const auto &[name, known] : names) {
        // rgba() brings both sides to 8 bits a channel, so tiny differences in the stored values
        // do not matter: 0.31 becomes 79 of 255.
        if (known.rgba() == colour.rgba())
            return name;
    }
    // A colour outside the table shows as "#rrggbb", so a failed comparison tells which colour was
    // used.
    return colour.name();
}

// A run of the document as "colour[_][->link]:text", underline shown as "_".
QStringList runsOf(const QTextDocument &document)
{
    QStringList runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A block boundary is a run of its own, written as a backslash and an "n", because a line
        // break in the data starts a new text block.
        if (block != document.begin())
            runs.append(QStringLiteral("\\n"));
        // A fragment is a stretch of one character format, so neighbouring spans with equal
        // formats read as a single run here.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            QString run = colourName(format.foreground().color());
            if (format.fontUnderline())
                run += u'_';
            if (format.isAnchor())
                run += QStringLiteral("->") + format.anchorHref();
            runs.append(run + u':' + fragment.text());
        }
    }
    return runs;
}

} // namespace

class TestLogLineRenderer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rendersLine_data();
    void rendersLine();
    void theFontIsTheTexts();
};

void TestLogLineRenderer::rendersLine_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("runs");

    const QString time = QStringLiteral("2024/01/02 03:04:05");
    const auto info = int(LogLevel::Info);
    // The markers around a web address disappear and the address becomes the link. In the expected
    // run the part after "->" is the target, "velmux-open:" plus the address, followed by a colon
    // and the visible text.
    QTest::newRow("web address")
        << time << info << "Tunnel/t1"
        << "see >>https://example.com/a?b=1<< now"
        << "2024/01/02 03:04:05 I Tunnel/t1 see https://example.com/a?b=1 now"
        << QStringList { "time:2024/01/02 03:04:05 ", "white:I ", "source:Tunnel/t1 ", "message:see ",
               "open_->velmux-open:https://example.com/a?b=1:https://example.com/a?b=1", "message: now" };
    // Marked text that is not a web address becomes a copy link. The markers stay visible, in the
    // message colour and outside the link.
    QTest::newRow("copy link keeps its markers")
        << time << info << "Service"
        << "key >>abc<<"
        << "2024/01/02 03:04:05 I Service key >>abc<<"
        << QStringList { "time:2024/01/02 03:04:05 ", "white:I ", "source:Service ", "message:key >>",
               "copy_->velmux-copy:abc:abc", "message:<<" };
    // A link needs at least one character between its markers; with none, all four characters are
    // plain message text.
    QTest::newRow("the four markers alone")
        << time << info << "Service"
        << ">><<"
        << "2024/01/02 03:04:05 I Service >><<"
        << QStringList { "time:2024/01/02 03:04:05 ", "white:I ", "source:Service ", "message:>><<" };
    QTest::newRow("unclosed marker") << time << info << "Service"
                                     << "a >>b"
                                     << "2024/01/02 03:04:05 I Service a >>b"
                                     << QStringList { "time:2024/01/02 03:04:05 ", "white:I ",
                                            "source:Service ", "message:a >>b" };
    // A marker pair does not reach across a line break, so both halves stay plain, in two blocks.
    QTest::newRow("markup across a line break")
        << time << info << "Service"
        << "a >>b\nc<< d"
        << "2024/01/02 03:04:05 I Service a >>b\nc<< d"
        << QStringList { "time:2024/01/02 03:04:05 ", "white:I ", "source:Service ", "message:a >>b", "\\n",
               "message:c<< d" };
    // The scheme is recognised in capitals too, and neither the target nor the visible text is
    // changed to small letters.
    QTest::newRow("web address in capitals keeps its case")
        << time << info << "Service"
        << ">>HTTPS://Example.COM<<"
        << "2024/01/02 03:04:05 I Service HTTPS://Example.COM"
        << QStringList { "time:2024/01/02 03:04:05 ", "white:I ", "source:Service ",
               "open_->velmux-open:HTTPS://Example.COM:HTTPS://Example.COM" };
    // A link ends at the first closing marker. A longest match would give one link reading "a<<
    // and >>b".
    QTest::newRow("shortest match, two links")
        << time << info << "S"
        << ">>a<< and >>b<<"
        << "2024/01/02 03:04:05 I S >>a<< and >>b<<"
        << QStringList { "time:2024/01/02 03:04:05 ", "white:I ", "source:S ", "message:>>",
               "copy_->velmux-copy:a:a", "message:<< and >>", "copy_->velmux-copy:b:b", "message:<<" };
    // An empty time and an empty level letter still keep the space that follows them, so the line
    // starts with two spaces.
    QTest::newRow("level none, no time")
        << QString() << int(LogLevel::None) << "Tunnel/x"
        << "hello"
        << "  Tunnel/x hello" << QStringList { "time: ", "white: ", "source:Tunnel/x ", "message:hello" };
    // The data goes in as plain text: tags are not interpreted and "&amp;" is not decoded.
    QTest::newRow("html-looking text shows literally")
        << time << int(LogLevel::Error) << "Service"
        << "<b>bold</b> &amp; <img src=x.png>"
        << "2024/01/02 03:04:05 E Service <b>bold</b> &amp; <img src=x.png>"
        << QStringList { "time:2024/01/02 03:04:05 ", "error:E ", "source:Service ",
               "message:<b>bold</b> &amp; <img src=x.png>" };
    QTest::newRow("fatal") << time << int(LogLevel::Fatal) << "Service"
                           << "x"
                           << "2024/01/02 03:04:05 F Service x"
                           << QStringList { "time:2024/01/02 03:04:05 ", "fatal:F ", "source:Service ",
                                  "message:x" };
}

void TestLogLineRenderer::rendersLine()
{
    QFETCH(QString, time);
    QFETCH(int, level);
    QFETCH(QString, source);
    QFETCH(QString, data);
    QFETCH(QString, text);
    QFETCH(QStringList, runs);
    // The source comes before the time here, and both are strings, so swapping them would still
    // compile.
    const LogModel record { QUuid::createUuid(), source, time, LogLevel(level), data };
    const LogLineRenderer renderer;

    QTextDocument document;
    QTextCursor cursor(&document);
    const qsizetype length = renderer.insert(cursor, record);

    QCOMPARE(renderer.plainText(record), text);
    // toPlainText() gives a block boundary back as a newline, which lets the row with a line break
    // compare equal.
    QCOMPARE(document.toPlainText(), text);
    // The length counts what was inserted, not the raw data: in the web address row the four
    // marker characters are not part of it.
    QCOMPARE(length, text.size());
    QCOMPARE(runsOf(document), runs);
}

// The log font is fixed-pitch at the size asked for, in pixels as every
// view takes the design's sizes (not points, a third larger at 96 dpi), and
// no run sets a font of its own over the document's.
void TestLogLineRenderer::theFontIsTheTexts()
{
    const QFont font = LogLineRenderer::fontFor(17);
    QCOMPARE(font.pixelSize(), 17);
    // QFontInfo describes the font that was actually matched, while QFont only repeats what was
    // asked for.
    QCOMPARE(QFontInfo(font).pixelSize(), 17);
    QVERIFY(font.fixedPitch() || QFontInfo(font).fixedPitch());
    // The data holds a copy link and a web address, so the loop sees both kinds of link span
    // besides the plain ones.
    const LogModel record { QUuid::createUuid(), QStringLiteral("S"), QStringLiteral("t"), LogLevel::Warning,
        QStringLiteral("a >>b<< >>http://c<<") };
    for (const LogSpan &span : LogLineRenderer().spans(record)) {
        QVERIFY(!span.format.hasProperty(QTextFormat::FontFamilies));
        QVERIFY(!span.format.hasProperty(QTextFormat::FontPointSize));
    }
}

QTEST_MAIN(TestLogLineRenderer)
#include "tst_loglinerenderer.moc"
