// A continuous slider over a closed range with the bound value as text beside it. The text
// formats the stored value, not the slider's position, so a value outside the range still
// reads as it is stored.
#pragma once

#include "model/SettingsRanges.h"
#include "ui/Binding.h"

#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

class SliderRow : public QWidget {
    Q_OBJECT
public:
    SliderRow(Binding<double> value, SettingsRange range, std::function<QString(double)> format,
              QWidget* parent = nullptr);

    // Shows the bound value again; writes nothing.
    void sync();
    // The range follows the screen for some rows; changing it writes nothing either.
    void setRange(SettingsRange range);

    QSlider* slider() const { return slider_; }
    QString text() const;

private:
    int position(double v) const;
    double valueAt(int position) const;

    Binding<double> value;
    SettingsRange range;
    std::function<QString(double)> format;
    QSlider* slider_;
    QLabel* label;
};
