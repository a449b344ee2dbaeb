// The dark rounded tile that shows a lamp's preview, with a small spinner until the first
// picture arrives. It stays dark in the light and the dark colour scheme.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

class PreviewTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 112;
    // The picture fits inside this margin on every side.
    static constexpr int inset = 8;

    explicit PreviewTile(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

    // Where a picture of that size in points is drawn: fitted into `box`, aspect kept, centred.
    static QRectF fitted(QSizeF picture, const QRectF& box);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QImage image_;
    QTimer spin;
    int spinStep = 0;
};
