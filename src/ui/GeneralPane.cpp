/*
 * Builds the General pane, where most rows are bound to fields of the settings but opening at
 * login is not. That checkbox mirrors what Permissions reports: a sync reads the state, and a
 * click goes through setOpenAtLogin(), which shows the state that resulted. Functions passed to
 * onSync() also hide the delay and volume rows while their switches are off.
 */
#include "ui/GeneralPane.h"

#include "model/L10n.h"
#include "model/SettingsRanges.h"
#include "ui/Formats.h"
#include "ui/PaneStyle.h"
#include "ui/Permissions.h"
#include "ui/PickerRow.h"
#include "ui/SliderRow.h"
#include "ui/SwitchRow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

GeneralPane::GeneralPane(Store& store, std::function<void()> showWelcome, QWidget* parent)
    : PaneForm(store, parent)
    , openAtLogin_(new QCheckBox(L("登录时自动打开", "Open at login")))
{
    const auto s = settingsBinding(store);

    QFormLayout* tucking = section(L("收起", "Tucking away"));
    add(tucking, {},
        new SwitchRow(L("不用的时候自己收起来", "Tuck away when idle"),
                      binding(s, &AppSettings::autoHide)));
    SliderRow* after =
        add(tucking, L("多久以后", "After"),
            new SliderRow(binding(s, &AppSettings::hideDelay), SettingsRanges::hideDelay, seconds));
    // The store is captured by reference, here and for the volume row below, so it must outlive
    // the pane.
    onSync([tucking, after, &store] { tucking->setRowVisible(after, store.s().autoHide); });
    tucking->addRow(PaneStyle::caption(
        L("收起后只在屏幕顶上留一个小挂钩，开着的灯会透出一点光。鼠标在挂钩上停一下，灯就会放下来。"
          "通知、菜单这些系统界面出现时，灯会自动让开。",
          "Tucked away, only a small hook stays at the top edge, glowing faintly if the lamp is "
          "on. Rest the pointer on it to bring the lamp back. Lamps also move out of the way of "
          "notifications, menus and other system panels.")));
    add(tucking, {},
        new SwitchRow(L("挂在顶部面板下面", "Hang below the top panel"),
                      binding(s, &AppSettings::belowMenuBar)));

    QFormLayout* sound = section(L("声音", "Sound"));
    add(sound, {}, new SwitchRow(L("音效", "Sound effects"), binding(s, &AppSettings::sound)));
    SliderRow* volume =
        add(sound, L("音量", "Volume"),
            new SliderRow(binding(s, &AppSettings::volume), SettingsRanges::unit, pct));
    onSync([sound, volume, &store] { sound->setRowVisible(volume, store.s().sound); });

    QFormLayout* other = section(L("其他", "Other"));
    add(other, L("语言", "Language"), optionPicker(binding(s, &AppSettings::language)));
    other->addRow(openAtLogin_);
    // Not a setting but the autostart file's state: read again whenever the pane shows.
    onSync([this] {
        // setChecked() emits toggled when the state changes. Unblocked, merely reading the state
        // would call setOpenAtLogin() and write it back.
        const QSignalBlocker quiet(openAtLogin_);
        openAtLogin_->setChecked(Permissions::launchesAtLogin());
    });
    connect(openAtLogin_, &QCheckBox::toggled, this, &GeneralPane::setOpenAtLogin);
    auto* again = new QPushButton(L("再看一遍", "Show again"));
    again->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    other->addRow(L("欢迎页", "Welcome"), again);
    connect(again, &QPushButton::clicked, this, [showWelcome = std::move(showWelcome)] {
        // Calling an empty std::function throws, hence the test.
        if (showWelcome)
            showWelcome();
    });

    QFormLayout* about = section({});
    QLabel* shown = PaneStyle::secondaryText(version());
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    about->addRow(L("版本", "Version"), shown);
    finish();
}

QString GeneralPane::version()
{
    // The macro has to expand to a string literal, as QStringLiteral takes nothing else.
    return QStringLiteral(GLOWHOOK_VERSION);
}

// The box ends up showing the state that setLaunchAtLogin() returns, not the one asked for. If
// switching on fails and the call returns false, the tick disappears again.
void GeneralPane::setOpenAtLogin(bool on)
{
    QString error;
    const bool now = Permissions::setLaunchAtLogin(on, &error);
    {
        // Without the blocker, putting the box back would emit toggled and enter this method a
        // second time.
        const QSignalBlocker quiet(openAtLogin_);
        openAtLogin_->setChecked(now);
    }
    // The warning comes after the box is corrected because it is modal: the pane behind it already
    // shows the real state while the user reads.
    if (!error.isEmpty())
        QMessageBox::warning(
            window(), L("登录时自动打开", "Open at login"),
            L("没能更改登录时自动打开：%1", "Couldn't change opening at login: %1").arg(error));
}
