/*
 * Gives QML views a plain QObject to bind to, its state held in public fields behind MEMBER
 * properties. A write through the property system that alters a value emits changed(), the notify
 * signal these properties share, so bindings on the others are re-evaluated too. In the other
 * direction, views call the invokable methods, which just leave a record for the test to read.
 */
#pragma once

#include <QObject>
#include <QQmlComponent>
#include <QStringList>

// Stands in for the launcher model in view tests: the same property and
// method names the views read, freely settable, and a record of what the
// views asked it to do.
class FakeLauncher : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected MEMBER connected NOTIFY changed)
    Q_PROPERTY(bool connectionError MEMBER connectionError NOTIFY changed)
    Q_PROPERTY(QString noticeMessage MEMBER noticeMessage NOTIFY changed)
    Q_PROPERTY(int userStatus MEMBER userStatus NOTIFY changed)
    Q_PROPERTY(int updateStatus MEMBER updateStatus NOTIFY changed)
    Q_PROPERTY(QString updateUrl MEMBER updateUrl NOTIFY changed)
    Q_PROPERTY(double downloadCompleted MEMBER downloadCompleted NOTIFY changed)
    Q_PROPERTY(double downloadTotal MEMBER downloadTotal NOTIFY changed)
    Q_PROPERTY(QString serviceVersion MEMBER serviceVersion NOTIFY changed)
    Q_PROPERTY(QString frpcVersion MEMBER frpcVersion NOTIFY changed)
    Q_PROPERTY(QString launcherVersion MEMBER launcherVersion NOTIFY changed)
    Q_PROPERTY(QString providerHost MEMBER providerHost NOTIFY changed)
    Q_PROPERTY(QString providerDocsHost MEMBER providerDocsHost NOTIFY changed)
    Q_PROPERTY(bool reduceMotion MEMBER reduceMotion NOTIFY changed)
    Q_PROPERTY(bool darkAppearance MEMBER darkAppearance NOTIFY changed)
    Q_PROPERTY(QQmlComponent *popupContent MEMBER popupContent NOTIFY changed)

public:
    using QObject::QObject;

    Q_INVOKABLE void confirmUpdate() { ++confirmUpdateCalls; }
    // Addresses stay in call order with duplicates kept, and nothing is opened.
    Q_INVOKABLE void openUrl(const QString &url) { openedUrls.append(url); }

    // Sets a property by name, as the real model's notifications would.
    void set(const char *name, const QVariant &value);

    // Assigning a field directly from C++ emits no changed(), so a binding already evaluated keeps
    // the old value. Use set() once a view is loaded.
    bool connected = false;
    bool connectionError = false;
    QString noticeMessage;
    int userStatus = 0;
    int updateStatus = 0;
    QString updateUrl;
    double downloadCompleted = 0;
    double downloadTotal = 0;
    QString serviceVersion;
    QString frpcVersion;
    QString launcherVersion = QStringLiteral("0.1.0");
    QString providerHost = QStringLiteral("www.example.test");
    QString providerDocsHost = QStringLiteral("docs.example.test");
    bool reduceMotion = false;
    bool darkAppearance = false;
    // Borrowed: this class doesn't delete the component, so it must outlive its use by the view.
    QQmlComponent *popupContent = nullptr;

    int confirmUpdateCalls = 0;
    QStringList openedUrls;

Q_SIGNALS:
    void changed();
};
