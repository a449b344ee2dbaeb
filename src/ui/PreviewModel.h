// One view's lamp picture, rendered off the main thread: a request whose key equals the last
// one asked for starts nothing; every other starts a render on the previews pool, and only the
// newest request's picture is ever shown. The previous picture stays until a newer one arrives.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class PreviewModel : public QObject {
    Q_OBJECT
public:
    using Render = std::function<QImage()>;

    explicit PreviewModel(QObject* parent = nullptr);

    // Main thread. `render` runs on a pool thread and must carry its own copy of what it
    // draws.
    void update(const QString& key, Render render);

    // Null until the first picture arrives.
    const QImage& image() const { return image_; }
    // The key of the last request started (not necessarily of the picture shown).
    const QString& key() const { return key_; }
    // The number of requests started so far, which is the newest one's number.
    std::int64_t gen() const { return gen_; }
    // Requests started whose render has not come back yet.
    int pending() const { return pending_; }

Q_SIGNALS:
    void imageChanged(const QImage& image);
    // Every render started has come back (shown or dropped).
    void settled();

private:
    void deliver(std::int64_t number, const QImage& image);

    QImage image_;
    QString key_;
    std::int64_t gen_ = 0;
    int pending_ = 0;
};
