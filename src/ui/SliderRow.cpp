/*
 * Maps a bound number onto slider positions 0 to 1000 and prints it alongside. position() and
 * valueAt() convert between the two. Moving the slider writes the binding, while sync() brings
 * slider and label back from it without writing.
 */
#include "ui/SliderRow.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace {

// Positions along the slider; fine enough that a drag looks continuous.
constexpr int steps = 1000;
constexpr int textWidth = 52;

} // namespace

SliderRow::SliderRow(Binding<double> value, SettingsRange range,
                     std::function<QString(double)> format, QWidget* parent)
    : QWidget(parent)
    , value(std::move(value))
    , range(range)
    , format(std::move(format))
    , slider_(new QSlider(Qt::Horizontal))
    , label(new QLabel)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    slider_->setRange(0, steps);
    slider_->setSingleStep(steps / 100);
    slider_->setPageStep(steps / 10);
    row->addWidget(slider_, 1);
    label->setFixedWidth(textWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(label);

    connect(slider_, &QSlider::valueChanged, this, [this](int p) {
        this->value.set(valueAt(p));
        // Formats the value read back from the binding, so the label shows what is stored even if
        // the setter adjusts it.
        label->setText(this->format(this->value.get()));
    });
    sync();
}

void SliderRow::sync()
{
    const double v = value.get();
    label->setText(format(v));
    // The slider being dragged already shows the value it wrote.
    if (slider_->isSliderDown() && valueAt(slider_->value()) == v)
        return;
    // Unblocked, setValue() would write a rounded value back. In a range of 30 to 1890, a stored
    // 100 sits at position 38, which stands for 100.68.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(position(v));
}

void SliderRow::setRange(SettingsRange r)
{
    if (r.lo == range.lo && r.hi == range.hi)
        return;
    range = r;
    // The same value belongs at another position once the bounds change.
    sync();
}

QString SliderRow::text() const
{
    return label->text();
}

int SliderRow::position(double v) const
{
    const double span = range.hi - range.lo;
    // Written as a negation so that a NaN span is caught along with an empty or reversed one. A
    // NaN value would pass through the clamp and has no integer to round to.
    if (!(span > 0) || std::isnan(v))
        return 0;
    // A value outside the range rests at the nearer end of the slider, while the label still shows
    // it as stored.
    return int(std::lround(std::clamp((v - range.lo) / span, 0.0, 1.0) * steps));
}

double SliderRow::valueAt(int p) const
{
    return range.lo + (range.hi - range.lo) * double(p) / steps;
}
