#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>

// One message a page posted to a script handler, with what the engine, not
// the page, says about where it came from.
struct ScriptMessage {
    // The name the page posted under.
    QString handlerName;
    bool mainFrame = true;
    // The URL the posting frame has committed.
    QUrl frameUrl;
    QJsonValue body;
};
