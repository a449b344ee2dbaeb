#include "ui/PreviewModel.h"

#include "dispatch/Dispatch.h"

#include <QCoreApplication>
#include <QPointer>

PreviewModel::PreviewModel(QObject* parent)
    : QObject(parent)
{
}

void PreviewModel::update(const QString& key, Render render)
{
    if (key == key_)
        return;
    // Renders still running when the application object goes are waited for: drawing after
    // the process has begun to tear down its statics would crash.
    static const bool hooked = [] {
        qAddPostRoutine([] { WorkPool::previews().waitForIdle(); });
        return true;
    }();
    (void)hooked;
    key_ = key;
    const std::int64_t number = ++gen_;
    ++pending_;
    // A model that is gone by the time its picture is ready just drops it.
    WorkPool::previews().async(
        [self = QPointer<PreviewModel>(this), number, render = std::move(render)] {
            QImage image = render();
            runOnMain([self, number, image = std::move(image)] {
                if (self)
                    self->deliver(number, image);
            });
        });
}

void PreviewModel::deliver(std::int64_t number, const QImage& image)
{
    --pending_;
    if (number == gen_) {
        image_ = image;
        Q_EMIT imageChanged(image_);
    }
    if (pending_ == 0)
        Q_EMIT settled();
}
