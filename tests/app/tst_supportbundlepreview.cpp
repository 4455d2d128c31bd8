// "导出诊断信息" on the about tab, inside the main window's content: the
// preview shows what will be written, secrets hidden, and the save dialog
// writes exactly that.
#include "LauncherForViews.h"
#include "LogLines.h"
#include "SecretRedactor.h"
#include "Theme.h"
#include "ViewFixture.h"
#include "ViewState.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives the about tab's export through a loaded ContentView, from the button to the file on disk.
// init gives each test a new view and model and plants one log line holding a token before the tab
// is shown. openPreview must succeed before previewText or clickSave, because both look up items
// that belong to the popup. The save dialog is a separate top-level widget, so it is searched for
// through QApplication and filled in by its child line edit. The model's popupContent tells
// whether the preview is still open.
constexpr int aboutTab = ViewState::About;

// Returns null while no file dialog is visible, which lets clickSave poll it. The visibility check
// passes over a dialog that is hidden but not yet deleted.
QFileDialog *saveDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

class TestSupportBundlePreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void previewShowsTheTextWithoutSecrets();
    void saveWritesWhatThePreviewShowed();
    void failedSaveShowsTheAlert();
    void cancelClosesThePreview();

private:
    QQuickItem *openPreview();
    QString previewText() const;
    QFileDialog *clickSave();

    QTemporaryDir m_home;
    // Declared before m_view, so it is destroyed after it: the QML holds the launcher's model
    // until the view is gone.
    std::unique_ptr<LauncherForViews> m_launcher;
    std::unique_ptr<ViewFixture> m_view;
};

// The save dialog starts in the documents folder: an empty one.
void TestSupportBundlePreview::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    // Set as well as HOME, because an XDG_CONFIG_HOME inherited from the environment would win
    // over the .config folder under HOME.
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")).toUtf8());
}

void TestSupportBundlePreview::init()
{
    // The pattern matches every text, so any warning fails the test unless it was announced with
    // ignoreMessage. Qt Test drops this setting after each test function, hence its place in init.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // Assigning here destroys the previous test's view while the model it was bound to still
    // exists; m_launcher is replaced only afterwards.
    m_view = std::make_unique<ViewFixture>();
    m_view->theme().setReduceMotion(true);
    m_launcher = std::make_unique<LauncherForViews>();
    m_launcher->model()->logs().appendLog(serviceLog(QStringLiteral("login token=PLANTED-TOKEN ok")));
    QVERIFY(m_view->load(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/App/ContentView.qml")),
        { { QStringLiteral("launcher"), QVariant::fromValue(m_launcher->model()) } }, QSize(744, 500)));
    m_view->root()->setProperty("currentTab", aboutTab);
}

QQuickItem *TestSupportBundlePreview::openPreview()
{
    // Without motion the page and the popup show at once.
    QQuickItem *button = m_view->item(QStringLiteral("supportBundleButton"));
    if (!button)
        return nullptr;
    m_view->click(button);
    // Checked before the item lookup, so a click that opened nothing gives null and the caller's
    // QVERIFY stops the test.
    if (!m_launcher->model()->view().popupContent())
        return nullptr;
    return m_view->item(QStringLiteral("supportBundlePreview"));
}

QString TestSupportBundlePreview::previewText() const
{
    return m_view->item(QStringLiteral("bundleText"))->property("text").toString();
}

QFileDialog *TestSupportBundlePreview::clickSave()
{
    // The offscreen platform says so when the dialog shows.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
    m_view->click(m_view->item(QStringLiteral("saveButton")));
    QFileDialog *dialog = nullptr;
    // On failure QTRY_VERIFY runs a bare return, which a function returning a pointer cannot
    // contain. The lambda takes that return, dialog stays null, and callers must check it.
    [&] { QTRY_VERIFY((dialog = saveDialog())); }();
    return dialog;
}

void TestSupportBundlePreview::previewShowsTheTextWithoutSecrets()
{
    QQuickItem *preview = openPreview();
    QVERIFY(preview);
    const QString text = previewText();
    QVERIFY(text.startsWith(QStringLiteral("Orvane Launcher 诊断信息\n")));
    QVERIFY(text.contains(QStringLiteral("== 日志 (最近 1 行, 共 1 行) ==")));
    // Only the value is replaced: the key before it and the word after it stay readable.
    QVERIFY(text.contains(QStringLiteral("login token=") + SecretRedactor::mask + QStringLiteral(" ok")));
    QVERIFY(!text.contains(QStringLiteral("PLANTED-TOKEN")));

    // The panel fits the smallest window.
    const QRectF box = preview->mapRectToScene(preview->boundingRect());
    // 500 is the window height that init passes to load.
    QVERIFY2(box.top() >= 0 && box.bottom() <= 500,
        qPrintable(QStringLiteral("%1..%2").arg(box.top()).arg(box.bottom())));

    const QList<std::pair<QString, QString>> named
        = { { QStringLiteral("bundleText"), QStringLiteral("诊断信息预览") },
              { QStringLiteral("cancelButton"), QStringLiteral("取消") },
              { QStringLiteral("saveButton"), QStringLiteral("保存...") } };
    for (const auto &[object, name] : named) {
        QAccessibleInterface *interface = ViewFixture::accessible(m_view->item(object));
        QVERIFY(interface);
        QCOMPARE(interface->text(QAccessible::Name), name);
    }
    m_view->click(m_view->item(QStringLiteral("cancelButton")));
    QVERIFY(!m_launcher->model()->view().popupContent());
    QCOMPARE(
        ViewFixture::accessible(m_view->item(QStringLiteral("supportBundleButton")))->text(QAccessible::Name),
        QStringLiteral("导出诊断信息"));
}

void TestSupportBundlePreview::saveWritesWhatThePreviewShowed()
{
    QVERIFY(openPreview());
    // Read before the later line is logged, so the comparison with the file fails if saving builds
    // the text anew.
    const QString shown = previewText();
    // What happens after the preview opened is not in the file.
    m_launcher->model()->logs().appendLog(serviceLog(QStringLiteral("a later line")));

    QFileDialog *dialog = clickSave();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("保存诊断信息"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    // value(0) gives an empty string when nothing is selected, so the pattern fails to match
    // instead of the test crashing.
    const QString proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
    QVERIFY2(QRegularExpression(QStringLiteral("^OrvaneLauncher_诊断_\\d{8}_\\d{6}\\.txt$"))
                 .match(proposed)
                 .hasMatch(),
        qPrintable(proposed));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bundle.txt"));
    // An absolute path typed as the name overrides the folder the dialog is in.
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
    // QFileDialog::accept is protected; naming the public QDialog::accept still reaches it, as the
    // call is virtual.
    QMetaObject::invokeMethod(dialog, &QDialog::accept);
    QTRY_VERIFY(QFileInfo::exists(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QCOMPARE(QString::fromUtf8(written), shown);
    QVERIFY(!written.contains("PLANTED-TOKEN"));
    // Qt reports owner bits (0x7000) beside user, group and other. The mask keeps the last three,
    // so a private file gives 0x0600.
    QCOMPARE(QFileInfo(path).permissions() & QFileDevice::Permissions::fromInt(0x0777),
        QFileDevice::ReadUser | QFileDevice::WriteUser);
    // Saved: the preview goes.
    QVERIFY(!m_launcher->model()->view().popupContent());
    QCOMPARE(m_launcher->platform().alerts.shown.size(), 0);
}

void TestSupportBundlePreview::failedSaveShowsTheAlert()
{
    QVERIFY(openPreview());
    QFileDialog *dialog = clickSave();
    QVERIFY(dialog);
    // No one may create files there, not even root.
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
        ->setText(QStringLiteral("/proc/orvane-bundle.txt"));
    QMetaObject::invokeMethod(dialog, &QDialog::accept);
    // The alert is what ends the wait here, since no file will appear to wait for.
    QTRY_COMPARE(m_launcher->platform().alerts.shown.size(), 1);
    QCOMPARE(m_launcher->platform().alerts.shown[0].title, QStringLiteral("保存诊断信息失败"));
    QVERIFY(!m_launcher->platform().alerts.shown[0].message.isEmpty());
    QVERIFY(m_launcher->model()->view().popupContent()); // still there to try again
}

void TestSupportBundlePreview::cancelClosesThePreview()
{
    QVERIFY(openPreview());
    // Takes the keyboard way out; the cancel button itself is clicked in
    // previewShowsTheTextWithoutSecrets.
    QTest::keyClick(&m_view->window(), Qt::Key_Escape);
    QVERIFY(!m_launcher->model()->view().popupContent());
}

QTEST_MAIN(TestSupportBundlePreview)
#include "tst_supportbundlepreview.moc"
