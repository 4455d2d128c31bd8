#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

// A picture from the web filling a circle: the account's avatar. It asks
// the engine's ImageLoader for it; until it arrives, and when there is
// none, it draws nothing and `ready` is false, so the view shows its own
// placeholder.
// The circle is filled with the picture through a texture brush, so its edge
// is antialiased without a shader. A picture the loader holds in memory
// shows in the same frame; otherwise the page shows a grey circle with the
// name's first letter.
class AvatarImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit AvatarImage(QQuickItem *parent = nullptr);
    ~AvatarImage() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    bool ready() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void readyChanged();

protected:
    void componentComplete() override;

private:
    void load();
    void show(const QImage &image);

    QUrl m_source;
    QImage m_image;
    std::unique_ptr<QFutureWatcher<QImage>> m_loading;
};
