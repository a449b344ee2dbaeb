// The window shown after the first start: a picture of the lamp, how the lamps work, two
// choices (open at login, also hang the bulb) and "Get started", which Return presses too.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class PreviewModel;
class QCheckBox;
class QPushButton;
class Store;
class SwitchRow;

class WelcomeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 520;
    static constexpr int headerHeight = 190;

    // `onDone` runs after "Get started" has done its work; the host closes the window with it.
    WelcomeView(Store& store, std::function<void()> onDone, QWidget* parent = nullptr);

    // The width above and the height the content needs at it. A window shorter than that
    // scrolls.
    QSize fittingSize() const;
    QSize sizeHint() const override { return fittingSize(); }

    PreviewModel* preview() const { return preview_; }
    // 1 until the picture has arrived, then 0; previewsSettled tells when.
    int pendingPreviews() const;
    QCheckBox* openAtLogin() const { return openAtLogin_; }
    SwitchRow* alsoBulb() const { return alsoBulb_; }
    QPushButton* getStarted() const { return getStarted_; }

    // Registers or unregisters the login item as the switch says, marks the user as welcomed,
    // then calls onDone.
    void start();

Q_SIGNALS:
    void previewsSettled();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Store& store;
    std::function<void()> onDone;
    QWidget* content;
    PreviewModel* preview_;
    QCheckBox* openAtLogin_;
    SwitchRow* alsoBulb_;
    QPushButton* getStarted_;
};
