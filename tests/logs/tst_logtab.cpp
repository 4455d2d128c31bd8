/*
 * Drives the log tab inside the real content view and checks it from outside: log text, toolbar
 * labels, alerts, clipboard and opened addresses. init() builds a new launcher and view for a
 * test, and show() then loads the page and finds the items that the other helpers need, so it must
 * run before them. Lines enter the model through log() and reach the document when settle()
 * delivers events and updates the text. cleanup() takes the view down before the launcher whose
 * model it shows.
 */
#include "FakeVelmuxServer.h"
#include "LauncherForViews.h"
#include "LogLines.h"
#include "LogReadingPosition.h"
#include "LogTextItem.h"
#include "LogTextView.h"
#include "SystemPasteboard.h"
#include "Theme.h"
#include "ViewFixture.h"
#include "ViewState.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// Plain ints, so that setProperty() passes them on as an int QVariant and needs no conversion from
// the enum.
constexpr int logTab = ViewState::Log;
constexpr int aboutTab = ViewState::About;

} // namespace

// The log tab inside the main window's content, over the real launcher
// model: what the toolbar and the links do for the user.
class TestLogTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void sourceMenuListsSourcesInPlainOrder();
    void choosingASourceShowsOnlyItsLines();
    void clearEmptiesTheViewAndSendsClearLogOnce();
    void clearWithoutServiceShowsNoAlert();
    void exportWritesTheShownLines();
    void failedExportShowsTheAlert();
    void copyLinkClickShowsTheNotice();
    void openLinkClickOpensTheAddress();
    void readingPlaceSurvivesTabChanges();
    void findHighlightsAndStepsWithoutChangingTheText();
    void textIsDrawnInsideTheRoundedFrame();

private:
    void show();
    void log(const QString &source, const QString &data);
    void settle();
    QStringList menuItems();
    void chooseSource(const QString &title);
    QStringList shownLines() const;
    QFileDialog *saveDialog() const;
    static void typeFileName(QFileDialog *dialog, const QString &path);
    void clickText(const QString &text);

    // Shared by all tests of the run, as the test object lives throughout; the folder is removed
    // with it.
    QTemporaryDir m_home;
    // Copies reach the desktop's clipboard too, where the tests read them.
    SystemPasteboard m_clipboard;
    // Declared before m_view: members are destroyed in reverse order, so the view goes first even
    // when cleanup() did not run.
    std::unique_ptr<LauncherForViews> m_launcher;
    std::unique_ptr<ViewFixture> m_view;
    // Both pointers are borrowed from the loaded view and good only from show() to cleanup(). A
    // null m_page also tells settle() that there is no text to update yet.
    QQuickItem *m_page = nullptr;
    QTextDocument *m_document = nullptr;
};

// The save dialog starts in the documents folder: an empty one, so that it
// has nothing to list.
void TestLogTab::initTestCase()
{
    // A failure in initTestCase() keeps Qt Test from running the test functions, so none of them
    // works in a home that does not exist.
    QVERIFY(m_home.isValid());
    // Both variables are needed: on Linux Qt reads the documents folder from user-dirs.dirs in the
    // configuration folder, and an inherited XDG_CONFIG_HOME could name one outside the temporary
    // home.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")).toUtf8());
}

// Runs before each test function, so no log lines, alerts or opened addresses carry over from the
// one before.
void TestLogTab::init()
{
    // The pattern matches every message, so any warning fails the test unless ignoreMessage()
    // announced it first. Qt Test forgets the pattern after each test function, which is why it is
    // set here and not in initTestCase().
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_launcher = std::make_unique<LauncherForViews>();
    m_launcher->platform().pasteboard.passOnTo = &m_clipboard;
    m_view = std::make_unique<ViewFixture>();
}

// The view was given the launcher's model as a property, so it has to go while the model still
// exists.
void TestLogTab::cleanup()
{
    m_view.reset();
    m_launcher.reset();
    m_page = nullptr;
}

// The order matters: the theme is set before the page loads, and the page and its text are looked
// up only once the log tab is the current one. Lines logged after this call need another settle()
// to show.
void TestLogTab::show()
{
    m_view->theme().setReduceMotion(true);
    QVERIFY(m_view->load(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/App/ContentView.qml")),
        { { QStringLiteral("launcher"), QVariant::fromValue(m_launcher->model()) } }, QSize(900, 600)));
    m_view->root()->setProperty("currentTab", logTab);
    m_page = m_view->item(QStringLiteral("logPage"));
    m_document = qobject_cast<LogTextItem *>(m_view->item(QStringLiteral("logText")))->document();
    settle();
}

// The service's record takes the message before the source, the other way round from this helper.
// Every line gets the warning level, which is why the shown lines carry a W. Nothing is shown
// before settle().
void TestLogTab::log(const QString &source, const QString &data)
{
    m_launcher->model()->logs().appendLog(serviceLog(data, source, Log::Warn));
}

// The text updates at most once a frame: here at once.
void TestLogTab::settle()
{
    // Delivering posted events fires no timers, so the text is updated by hand instead of at the
    // next frame. Events that one update posts are delivered at the start of the next round.
    auto *text = m_page ? m_page->findChild<LogTextView *>() : nullptr;
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        if (text)
            text->update();
    }
}

// Reads the titles without opening the menu. The menu is a QML object held in a property of the
// button, so its count and items are reached by name through the meta-object system.
QStringList TestLogTab::menuItems()
{
    auto *menu = m_view->item(QStringLiteral("sourceMenu"))->property("menu").value<QObject *>();
    QStringList titles;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
        titles.append(item->property("text").toString());
    }
    return titles;
}

// Picks a source as the user does, by clicking the button and then the item. The title must equal
// the item's text exactly; the item that shows all lines is chosen the same way. Returns after
// settle(), so the text already follows the new choice.
void TestLogTab::chooseSource(const QString &title)
{
    m_view->click(m_view->item(QStringLiteral("sourceMenu")));
    auto *menu = m_view->item(QStringLiteral("sourceMenu"))->property("menu").value<QObject *>();
    // A popup counts as opened only when its enter transition is over, so the items have reached
    // their final place before one is clicked.
    QTRY_VERIFY(menu->property("opened").toBool());
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
        if (item->property("text").toString() == title) {
            m_view->click(item);
            settle();
            return;
        }
    }
    // Reached only when no title matched; the menu is then still open.
    QFAIL(qPrintable(QStringLiteral("no menu item ") + title));
}

// Splitting an empty string gives a list with one empty string, not an empty list. The check makes
// a cleared view equal to QStringList() and its size 0.
QStringList TestLogTab::shownLines() const
{
    const QString text = m_document->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// Returns null until a dialog is on the screen, so callers poll it. Hidden dialogs are passed
// over, since one that was closed may still be among the top-level widgets.
QFileDialog *TestLogTab::saveDialog() const
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// As the user would: the name typed over the proposed one, then Save.
void TestLogTab::typeFileName(QFileDialog *dialog, const QString &path)
{
    // The line edit has this object name in Qt's own widget dialog. A native dialog has no such
    // child, and the check below would fail.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(path);
    // QFileDialog makes accept() protected, so it is called through the public slot of QDialog.
    // The call is virtual and still runs the file dialog's own handling of the typed name.
    QMetaObject::invokeMethod(dialog, &QDialog::accept);
}

// A click on the first character of text in the log.
void TestLogTab::clickText(const QString &text)
{
    // Goes from text to document position to rectangle to window point. The text has to be inside
    // a link, because the click waits for a hovered link first. If it occurs more than once, the
    // first place counts, and capitals make no difference to the search.
    QQuickItem *edit = m_view->item(QStringLiteral("logText"));
    const QTextCursor found = m_document->find(text);
    // find() returns a null cursor when the text is not there, and its position would lead to no
    // character.
    QVERIFY(!found.isNull());
    QRectF rect;
    QMetaObject::invokeMethod(
        edit, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, found.selectionStart()));
    // The rectangle is that of a caret at the left edge of the character; three pixels to the
    // right the point lies over the character itself.
    const QPoint point = edit->mapToScene(rect.center() + QPointF(3, 0)).toPoint();
    QTest::mouseMove(&m_view->window(), point);
    // The hover is found some time after the mouse moves. Clicking only when a link is reported
    // keeps the click from coming too early.
    QTRY_VERIFY(!edit->property("hoveredLink").toString().isEmpty());
    QTest::mouseClick(&m_view->window(), Qt::LeftButton, {}, point);
}

// Five lines from four sources: the repeated one is listed once. The order goes by character code,
// so the capitals S and T come before the small a, and alpha is last although it was logged
// second.
void TestLogTab::sourceMenuListsSourcesInPlainOrder()
{
    show();
    QCOMPARE(
        m_view->item(QStringLiteral("sourceMenu"))->property("text").toString(), QStringLiteral("过滤..."));
    QCOMPARE(menuItems(), QStringList { "显示所有日志" });
    for (const char *source : { "Tunnel/b", "alpha", "Service", "Tunnel/a", "Tunnel/b" })
        log(QString::fromLatin1(source), QStringLiteral("x"));
    settle();
    QCOMPARE(menuItems(), (QStringList { "显示所有日志", "Service", "Tunnel/a", "Tunnel/b", "alpha" }));
    // Measured after the sources are in, so the button keeps its size whatever the menu holds.
    const QRectF box = m_view->item(QStringLiteral("sourceMenu"))->boundingRect();
    QCOMPARE(box.size(), QSizeF(200, 28));
}

// A choice of source hides lines but deletes none: choosing all of them again brings back the full
// 300.
void TestLogTab::choosingASourceShowsOnlyItsLines()
{
    show();
    // Every third line is from Tunnel/a: 0, 3, 6 and so on to 297, which makes 100 lines. The last
    // two, 298 and 299, are from Service.
    for (int i = 0; i < 300; ++i)
        log(i % 3 == 0 ? QStringLiteral("Tunnel/a") : QStringLiteral("Service"),
            QStringLiteral("n%1").arg(i));
    settle();
    QCOMPARE(shownLines().size(), 300);

    chooseSource(QStringLiteral("Tunnel/a"));
    QCOMPARE(
        m_view->item(QStringLiteral("sourceMenu"))->property("text").toString(), QStringLiteral("Tunnel/a"));
    QCOMPARE(shownLines().size(), 100);
    // 297 is 99 times 3, the last number that went to this source.
    QVERIFY(shownLines().last().endsWith(QStringLiteral("Tunnel/a n297")));
    // Scrolled to the newest line of that source.
    QQuickItem *area = m_view->item(QStringLiteral("logArea"));
    // The greatest contentY is the content's height less the visible height; the shorter text has
    // to be scrolled to its own end, not left at the old place.
    QCOMPARE(
        area->property("contentY").toDouble(), area->property("contentHeight").toDouble() - area->height());

    chooseSource(QStringLiteral("显示所有日志"));
    QCOMPARE(
        m_view->item(QStringLiteral("sourceMenu"))->property("text").toString(), QStringLiteral("过滤..."));
    QCOMPARE(shownLines().size(), 300);
}

// Clears while a source is chosen, to see that lines of hidden sources go too, that the choice is
// dropped and that the service is told once.
void TestLogTab::clearEmptiesTheViewAndSendsClearLogOnce()
{
    // The path of a Unix socket has to fit in about 100 bytes, which a short name directly under
    // /tmp does.
    QTemporaryDir dir(QStringLiteral("/tmp/orvane-logtab-XXXXXX"));
    const QString socket = dir.filePath(QStringLiteral("s.sock"));
    FakeVelmuxServer server(socket);
    QString error;
    // The server is created before the client opens the socket. The client is set before the page
    // loads, so the clear button finds a service to call.
    m_launcher->model()->commands().setRpc(VelmuxServiceAsyncClient::open(socket, &error));
    // A client that could not be opened fails here with its own error text, not later as a missing
    // call.
    QVERIFY2(m_launcher->model()->commands().rpc(), qPrintable(error));
    show();
    log(QStringLiteral("Service"), QStringLiteral("a"));
    log(QStringLiteral("Tunnel/a"), QStringLiteral("b"));
    settle();
    chooseSource(QStringLiteral("Tunnel/a"));
    QCOMPARE(shownLines().size(), 1);

    m_view->click(m_view->item(QStringLiteral("clearButton")));
    settle();
    QCOMPARE(shownLines(), QStringList());
    // The view alone could be empty because of the filter; these two checks look at the model,
    // where the records and the list of sources must be gone as well.
    QVERIFY(m_launcher->model()->logs().records().empty());
    QVERIFY(m_launcher->model()->logs().logFilters().isEmpty());
    QCOMPARE(
        m_view->item(QStringLiteral("sourceMenu"))->property("text").toString(), QStringLiteral("过滤..."));
    QCOMPARE(menuItems(), QStringList { "显示所有日志" });
    // The call reaches the server asynchronously, hence the long wait. The short wait after it
    // gives a second call time to arrive, which the repeated comparison would catch.
    QTRY_COMPARE_WITH_TIMEOUT(server.clearLogCalls(), 1, 10000);
    QTest::qWait(100);
    QCOMPARE(server.clearLogCalls(), 1);
    QCOMPARE(m_launcher->platform().alerts.shown.size(), 0);

    // A line after the clear shows on its own.
    log(QStringLiteral("Service"), QStringLiteral("c"));
    settle();
    QCOMPARE(shownLines().size(), 1);
    // The server ends with this function, while the launcher lives on until cleanup(). Closing the
    // client first means that the connection does not break under it.
    m_launcher->model()->commands().rpc()->close();
}

// No client is set here, so there is no service to tell. The lines must still go, and the user
// must not be bothered with an alert.
void TestLogTab::clearWithoutServiceShowsNoAlert()
{
    show();
    log(QStringLiteral("Service"), QStringLiteral("a"));
    settle();
    m_view->click(m_view->item(QStringLiteral("clearButton")));
    settle();
    QCOMPARE(shownLines(), QStringList());
    QCOMPARE(m_launcher->platform().alerts.shown.size(), 0);
}

// The file has to hold what the user sees: the chosen source only, with the link markers gone, in
// UTF-8 and with a line break between lines but none at the end.
void TestLogTab::exportWritesTheShownLines()
{
    show();
    log(QStringLiteral("Service"), QStringLiteral("<b>a</b> &amp; >>copy<<"));
    log(QStringLiteral("Tunnel/a"), QStringLiteral("see >>https://example.com<<"));
    log(QStringLiteral("Tunnel/a"), QStringLiteral("第二行"));
    settle();
    // Leaves two of the three lines. The list is taken before the dialog opens and is later
    // compared with the file.
    chooseSource(QStringLiteral("Tunnel/a"));
    const QStringList shown = shownLines();
    QCOMPARE(shown.size(), 2);

    // The offscreen platform says so when the dialog shows.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
    // init() fails a test on any warning, so the message has to be announced before this click and
    // not after it.
    m_view->click(m_view->item(QStringLiteral("exportButton")));
    QFileDialog *dialog = nullptr;
    // The assignment is repeated at each poll, so dialog is set as soon as the wait succeeds. The
    // inner parentheses show that it is meant as one.
    QTRY_VERIFY((dialog = saveDialog()));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("保存日志"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    // value(0) gives an empty string when nothing is selected, which then fails the pattern below
    // with a readable message. The name carries a stamp of eight and then six digits, so it is
    // matched and not compared.
    const QString proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
    QVERIFY2(
        QRegularExpression(QStringLiteral("^OrvaneLauncher_\\d{8}_\\d{6}\\.log$")).match(proposed).hasMatch(),
        qPrintable(proposed));

    // A new folder, so the name is not taken and the dialog has no reason to ask about
    // overwriting.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.log"));
    typeFileName(dialog, path);
    QTRY_VERIFY(QFileInfo::exists(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), shown.join(u'\n'));
    // The W comes from the level that log() uses. The address stands without the marks that were
    // around it in the message.
    QVERIFY(shown[0].endsWith(QStringLiteral(" W Tunnel/a see https://example.com")));
    QCOMPARE(m_launcher->platform().alerts.shown.size(), 0);
}

// The name is typed into the same dialog as for a good export, so the failure comes from writing
// the file. The alert is awaited, and its title is compared in full.
void TestLogTab::failedExportShowsTheAlert()
{
    show();
    log(QStringLiteral("Service"), QStringLiteral("a"));
    settle();
    // The offscreen platform says so when the dialog shows.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
    m_view->click(m_view->item(QStringLiteral("exportButton")));
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = saveDialog()));
    // No one may create files there, not even root.
    typeFileName(dialog, QStringLiteral("/proc/orvane-export.log"));
    QTRY_COMPARE(m_launcher->platform().alerts.shown.size(), 1);
    QCOMPARE(m_launcher->platform().alerts.shown[0].title, QStringLiteral("保存日志失败"));
    // The message is only checked for being there, because its wording can depend on the system's
    // error.
    QVERIFY(!m_launcher->platform().alerts.shown[0].message.isEmpty());
}

// One click has two effects, the notice in the view model and the text on the clipboard, and must
// not open anything.
void TestLogTab::copyLinkClickShowsTheNotice()
{
    show();
    log(QStringLiteral("Service"), QStringLiteral("key >>abc<< end"));
    settle();
    clickText(QStringLiteral("abc"));
    QTRY_COMPARE(m_launcher->model()->view().noticeMessage(), QStringLiteral("已复制 abc"));
    // The desktop's clipboard has the text because init() made the launcher's pasteboard pass
    // copies on to m_clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    QCOMPARE(m_launcher->openedUrls(), QStringList());
}

// The counterpart of the copy link: the address is handed on with its capital D, and no notice
// appears.
void TestLogTab::openLinkClickOpensTheAddress()
{
    show();
    log(QStringLiteral("Service"), QStringLiteral("see >>https://example.com/Docs<< end"));
    settle();
    clickText(QStringLiteral("https://"));
    QTRY_COMPARE(m_launcher->openedUrls(), QStringList { "https://example.com/Docs" });
    QVERIFY(m_launcher->model()->view().noticeMessage().isEmpty());
}

// The reader is well above the end, so neither the change of tab nor a line that arrives meanwhile
// may move the text.
void TestLogTab::readingPlaceSurvivesTabChanges()
{
    show();
    for (int i = 0; i < 500; ++i)
        log(QStringLiteral("Service"), QStringLiteral("n%1").arg(i));
    settle();
    m_view->item(QStringLiteral("logArea"))->setProperty("contentY", 1000);
    // The place is kept by an object that hangs on the root of the view and not on the log page,
    // so it can be read whichever tab is current.
    auto *position = m_view->root()->property("logScrollPosition").value<LogReadingPosition *>();
    QCOMPARE(position->offset().toDouble(), 1000.0);

    m_view->root()->setProperty("currentTab", aboutTab);
    settle();
    log(QStringLiteral("Service"), QStringLiteral("while away"));
    m_view->root()->setProperty("currentTab", logTab);
    settle();
    // Looked up after the return, so the check reads the area that is shown now. A reader taken to
    // the end would have a contentY far above 1000.
    QQuickItem *area = m_view->item(QStringLiteral("logArea"));
    QCOMPARE(area->property("contentY").toDouble(), 1000.0);
    QCOMPARE(position->offset().toDouble(), 1000.0);
}

// Walks through the matches in both directions while a counter watches the document, as
// highlighting must change how lines look and never what they say.
void TestLogTab::findHighlightsAndStepsWithoutChangingTheText()
{
    show();
    for (int i = 0; i < 200; ++i)
        log(QStringLiteral("Service"),
            i % 50 == 7 ? QStringLiteral("found Alpha %1").arg(i) : QStringLiteral("x"));
    settle();
    const QString text = m_document->toPlainText();
    // Highlighting lays lines out again (a change of n characters into n),
    // it never inserts or removes any.
    int textChanges = 0;
    // Qt reports a new layout as n characters removed and n added. Only unequal numbers are
    // counted as a change of the text.
    connect(m_document, &QTextDocument::contentsChange, this,
        [&textChanges](int, int removed, int added) { textChanges += removed != added ? 1 : 0; });
    // Highlights are extra formats on a block's layout, outside the document's own content. A
    // block counts once, however many formats it has.
    auto highlighted = [this] {
        int blocks = 0;
        for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
            blocks += block.layout()->formats().isEmpty() ? 0 : 1;
        return blocks;
    };
    QQuickItem *edit = m_view->item(QStringLiteral("logText"));

    QTest::keyClick(&m_view->window(), Qt::Key_F, Qt::ControlModifier);
    QQuickItem *field = m_view->item(QStringLiteral("findField"));
    // Keys go to the item with the focus, so typing has to wait until the field has it.
    QTRY_VERIFY(field->hasActiveFocus());
    for (const char key : { 'a', 'l', 'p', 'h', 'a' })
        QTest::keyClick(&m_view->window(), key);
    settle();
    // Small letters find Alpha, so the search ignores case. The count starts at 0 because typing
    // marks the matches but steps to none.
    QCOMPARE(m_view->item(QStringLiteral("findCount"))->property("text").toString(), QStringLiteral("0/4"));
    QCOMPARE(highlighted(), 4);

    QTest::keyClick(&m_view->window(), Qt::Key_Return);
    QCOMPARE(edit->property("selectedText").toString(), QStringLiteral("Alpha"));
    QVERIFY(m_document->findBlock(edit->property("selectionStart").toInt()).text().endsWith(u"Alpha 7"));
    QCOMPARE(m_view->item(QStringLiteral("findCount"))->property("text").toString(), QStringLiteral("1/4"));
    QTest::keyClick(&m_view->window(), Qt::Key_Return);
    QTest::keyClick(&m_view->window(), Qt::Key_F3);
    // Return goes from match 1 to 2 and F3 from 2 to 3: both keys step forwards. With Shift,
    // Return steps back to 2, the line numbered 57.
    QCOMPARE(m_view->item(QStringLiteral("findCount"))->property("text").toString(), QStringLiteral("3/4"));
    QTest::keyClick(&m_view->window(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(m_view->item(QStringLiteral("findCount"))->property("text").toString(), QStringLiteral("2/4"));
    QVERIFY(m_document->findBlock(edit->property("selectionStart").toInt()).text().endsWith(u"Alpha 57"));
    // Backwards round the start.
    QTest::keyClick(&m_view->window(), Qt::Key_F3, Qt::ShiftModifier);
    // The first step back went from 2 to 1; this one passes the start and lands on 4.
    QTest::keyClick(&m_view->window(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(m_view->item(QStringLiteral("findCount"))->property("text").toString(), QStringLiteral("4/4"));

    QTest::keyClick(&m_view->window(), Qt::Key_Escape);
    // The bar is removed from the page, not just hidden, so the wait is for the child to be gone.
    QTRY_VERIFY(!m_page->findChild<QQuickItem *>(QStringLiteral("findBar")));
    QCOMPARE(highlighted(), 0);
    QCOMPARE(textChanges, 0);
    QCOMPARE(m_document->toPlainText(), text);
}

// The frame has round corners: the text's dark background stays inside
// them, with the page showing at the very corner.
void TestLogTab::textIsDrawnInsideTheRoundedFrame()
{
    show();
    QQuickItem *area = m_view->item(QStringLiteral("logTextArea"));
    const QPointF topLeft = area->mapToScene(QPointF(0, 0));
    const QImage shot = m_view->window().grabWindow();
    // Three samples: 20 right and 4 down is inside the frame, 4 to the left is on the page, and
    // the last is the exact corner. Window points serve as image pixels here, which holds at a
    // device pixel ratio of 1.
    const QColor inside = shot.pixelColor((topLeft + QPointF(20, 4)).toPoint());
    const QColor page = shot.pixelColor((topLeft + QPointF(-4, 20)).toPoint());
    const QColor corner = shot.pixelColor(topLeft.toPoint());
    QCOMPARE(inside.rgba(), LogTextView::background().rgba());
    // Without this the corner check would prove nothing: if page and text had the same colour, a
    // square corner would pass too.
    QVERIFY(page.rgba() != inside.rgba());
    QCOMPARE(corner.rgba(), page.rgba());
}

// With Qt Widgets linked, this macro creates a QApplication, which QFileDialog needs. The moc file
// is included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestLogTab)
#include "tst_logtab.moc"
