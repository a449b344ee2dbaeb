/*
 * Builds the welcome window as a scrollable column: a painted header, a greeting, two switches and
 * a button. The lamp picture comes through the preview model, which tells the header to repaint
 * and the window that it has settled. The two switches act at different times: the bulb switch
 * writes its setting as soon as it is toggled, while the login choice is only read in start().
 * Both the button and the Return key end in start(), which finishes by calling the host's
 * callback.
 */
#include "ui/WelcomeView.h"

#include "model/L10n.h"
#include "model/Store.h"
#include "ui/LampPreviews.h"
#include "ui/PaneStyle.h"
#include "ui/Permissions.h"
#include "ui/PreviewModel.h"
#include "ui/PreviewTile.h"
#include "ui/SwitchRow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The picture of the lamp on its dark gradient, once it has been rendered.
class WelcomeHeader : public QWidget {
public:
    // The model is borrowed, not owned. Each new image only schedules a repaint; until there is
    // one, paintEvent leaves the bare gradient.
    explicit WelcomeHeader(PreviewModel* preview)
        : preview(preview)
    {
        setFixedHeight(WelcomeView::headerHeight);
        connect(preview, &PreviewModel::imageChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, QColor::fromRgbF(0.16f, 0.10f, 0.24f));
        fill.setColorAt(1, QColor::fromRgbF(0.05f, 0.03f, 0.08f));
        p.fillRect(rect(), fill);
        const QImage& image = preview->image();
        if (image.isNull())
            return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image is measured in points, not pixels: 300 pixels at a ratio of 2 count as 150, so
        // a sharper rendering keeps its proportions and nominal size.
        const QSizeF points = QSizeF(image.size()) / image.devicePixelRatio();
        p.drawImage(PreviewTile::fitted(points, QRectF(rect()).adjusted(0, 10, 0, -10)), image);
    }

private:
    PreviewModel* preview;
};

// A switch with a caption under its label, lined up with the label's text.
QWidget* withCaption(QCheckBox* box, const QString& caption)
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(box);
    QLabel* note = PaneStyle::caption(caption);
    // The indent is asked of the box's own style, as the indicator's width and its gap to the
    // label differ between styles.
    const int indent = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                       box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    note->setContentsMargins(indent, 0, 0, 0);
    column->addWidget(note);
    return block;
}

} // namespace

WelcomeView::WelcomeView(Store& store, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent)
    , store(store)
    , onDone(std::move(onDone))
    , preview_(new PreviewModel(this))
    , openAtLogin_(new QCheckBox(L("开机后自动挂上", "Open at login")))
    , alsoBulb_(
          new SwitchRow(L("再挂一个灯泡", "Also hang a glass bulb"),
                        binding(settingsBinding(store), &AppSettings::bulb, &BulbConfig::enabled)))
    , getStarted_(new QPushButton(L("开始", "Get started")))
{
    setWindowTitle(L("Gourdlet灯", "Glowhook"));
    // On a short screen the window is made shorter and its content scrolls.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new WelcomeHeader(preview_));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(18);
    auto* greeting = new QVBoxLayout;
    greeting->setSpacing(6);
    auto* title = new QLabel(L("你好，我是Gourdlet灯", "Hi, I'm Glowhook"));
    title->setFont(PaneStyle::greetingFont(title->font()));
    greeting->addWidget(title);
    greeting->addWidget(PaneStyle::secondaryText(
        L("我会挂在屏幕顶上。点一下点亮，再点一下吹灭；抓住往下一拽也行。默认点亮Gourdlet会切到深色"
          "模式，"
          "吹灭就切回浅色。不用时我会自己缩上去，只留一个小挂钩，鼠标在上面停一下我就下来。",
          "I hang from the top of your screen. Click to light me, click again to blow me out — or "
          "grab and tug. By default, lighting the gourdlet switches to Dark Mode and blowing it "
          "out switches back. When you're not using me, I tuck myself away and leave a small "
          "hook; rest the pointer on it and I'll come back down.")));
    body->addLayout(greeting);

    // The box starts ticked whatever the present login item is; nothing is registered until
    // start() runs.
    openAtLogin_->setChecked(true);
    body->addWidget(withCaption(
        openAtLogin_, L("以后在设置里随时可以改。", "You can change this any time in Settings.")));
    body->addWidget(withCaption(alsoBulb_, L("点一下或者拽一下，就能开灯、关灯。",
                                             "Click it or give it a tug to switch it on or off.")));
    // Keeps the switch right when the setting changes elsewhere. sync() blocks the box's signals,
    // so showing the new value does not write it back.
    connect(&store, &Store::settingsChanged, alsoBulb_, &SwitchRow::sync);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QFont large = getStarted_->font();
    large.setPointSizeF(large.pointSizeF() * 1.15);
    getStarted_->setFont(large);
    // Measured after the larger font is set, since the size hint depends on it.
    getStarted_->setMinimumHeight(getStarted_->sizeHint().height() + 8);
    // Outside a QDialog Qt does not route Return to the default button, so keyPressEvent does that
    // here.
    getStarted_->setDefault(true);
    buttons->addWidget(getStarted_);
    body->addLayout(buttons);
    column->addLayout(body);

    connect(getStarted_, &QPushButton::clicked, this, &WelcomeView::start);

    // QScrollArea takes ownership of the content, which should have its layout by now for its size
    // to be worked out properly.
    scroll->setWidget(content);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroll);
    // The name means the class's constant of 520, which hides QWidget::width().
    setFixedWidth(width);
    // Needs the finished content, as the height is computed from its layout. The cap stops the
    // window growing past its content, while a smaller height stays possible and scrolls.
    setMaximumHeight(fittingSize().height());
    resize(fittingSize());
    // Connected before the update below, so that the signal is not missed however soon the picture
    // settles.
    connect(preview_, &PreviewModel::settled, this, &WelcomeView::previewsSettled);
    // The default lamp, whatever the user's own Gourdlet looks like.
    preview_->update(QStringLiteral("welcome"), LampPreviews::render(GourdletConfig{}, 150));
}

QSize WelcomeView::fittingSize() const
{
    // Wrapped text makes the height depend on the width, so the layout is asked for its height at
    // exactly this width.
    return {width, content->layout()->totalHeightForWidth(width)};
}

void WelcomeView::keyPressEvent(QKeyEvent* event)
{
    // Return presses the default button from wherever the focus is; the switches leave it to us.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        getStarted_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

int WelcomeView::pendingPreviews() const
{
    return preview_->pending();
}

// The callback comes last because the host may close the window in it; by then the login choice
// has been passed on and the welcome marked as done.
void WelcomeView::start()
{
    Permissions::setLaunchAtLogin(openAtLogin_->isChecked());
    store.update([](AppSettings& s) { s.onboarded = true; });
    if (onDone)
        onDone();
}
