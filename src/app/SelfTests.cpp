/*
 * Plays timed scripts against the running lamps and reports what they do in log lines. A run is
 * picked from the command line, the lamps are rebuilt from patched settings, and single-shot
 * timers then carry out the steps on the event loop until the last one quits. Snapshot and hover
 * runs schedule their whole script at once, while the benchmark chains its phases. Steps reach the
 * lamps through the delegate's map when they fire, because a rebuild can replace a lamp in
 * between.
 */
#include "app/SelfTests.h"

#include "actions/Actions.h"
#include "app/AppDelegate.h"
#include "art/Canvas.h"
#include "art/Image.h"
#include "model/Store.h"
#include "scene/DesktopSurroundings.h"
#include "scene/Overlay.h"
#include "scene/OverlayController.h"
#include "scene/Pendant.h"
#include "scene/PointerWatch.h"
#include "scene/SceneView.h"
#include "scene/layers/LayerRenderer.h"
#include "tools/ToolOutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

void log(const QString& line)
{
    // The text goes through "%s" so that a percent sign in it, as in the CPU figures, is not read
    // as a format.
    qInfo("%s", qUtf8Printable(line));
}

QString idOf(LampID::Value id)
{
    return LampID(id).rawValue();
}

// What the process has used so far: CPU seconds, wake-ups (the voluntary context switches of
// all its threads, also those that have ended), pointer events and frames stepped.
struct Usage {
    double cpu = 0;
    std::uint64_t wakes = 0;
    long mouse = 0;
    long ticks = 0;
};

// The figures are running totals for the whole process, so one reading says little; measure()
// takes two and uses the difference.
Usage usage()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    Usage u;
    u.cpu = double(r.ru_utime.tv_sec) + double(r.ru_utime.tv_usec) / 1e6 +
            double(r.ru_stime.tv_sec) + double(r.ru_stime.tv_usec) / 1e6;
    u.wakes = std::uint64_t(r.ru_nvcsw);
    u.mouse = PointerWatch::events();
    u.ticks = SceneView::ticks;
    return u;
}

} // namespace

std::optional<SelfTests::Choice> SelfTests::chosen(const std::vector<std::string>& arguments)
{
    const auto has = [&](const char* option) {
        return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
    };
    // Whatever follows "--snapshot" is taken as the folder, even another option: "--snapshot
    // --bench" is a snapshot run writing to a folder named "--bench". As the last argument it
    // falls through to the checks below.
    const auto snapshot = std::find(arguments.begin(), arguments.end(), "--snapshot");
    if (snapshot != arguments.end() && snapshot + 1 != arguments.end())
        return Choice{Run::snapshot, QFile::decodeName(snapshot[1].c_str())};
    if (has("--bench"))
        return Choice{Run::bench, {}};
    if (has("--hover-test"))
        return Choice{Run::hoverTest, {}};
    return std::nullopt;
}

// The settings come in by value, so the caller's copy is unchanged. Fields a run does not set keep
// the user's values, such as the Gourdlet's offset.
AppSettings SelfTests::patched(Run run, AppSettings s, bool below, bool top)
{
    switch (run) {
    case Run::snapshot:
        s.gourdlet.enabled = s.bulb.enabled = s.handle.enabled = true;
        s.bulb.offset = 330;
        s.handle.offset = 470;
        s.hideDelay = 8;
        if (below)
            s.belowMenuBar = true;
        if (top)
            s.belowMenuBar = false;
        break;
    case Run::bench:
        s.gourdlet.enabled = s.bulb.enabled = s.handle.enabled = true;
        s.gourdlet.lit = s.bulb.lit = s.handle.lit = true;
        s.bulb.offset = 330;
        s.handle.offset = 470;
        break;
    case Run::hoverTest:
        s.gourdlet.enabled = true;
        s.bulb.enabled = s.handle.enabled = false;
        // Together with onboarded below, this makes a rebuild for launch start the lamp tucked
        // away, which is the state the hover run begins from.
        s.autoHide = true;
        s.hideDelay = 2;
        s.onboarded = true;
        break;
    }
    return s;
}

SelfTests::SelfTests(AppDelegate& delegate)
    : delegate(delegate)
{
}

SelfTests::~SelfTests() = default;

// Freezing and dry run come before any lamp is touched, so the scripted switching neither competes
// with settings changes nor runs the user's actions. Neither is undone here, as the runs end by
// quitting the program.
void SelfTests::start(const Choice& choice)
{
    delegate.frozen = true;
    Actions::setDryRun(true);
    switch (choice.run) {
    case Run::snapshot:
        debugSnapshots(choice.folder);
        return;
    case Run::bench:
        debugBench();
        return;
    case Run::hoverTest:
        debugHoverTest();
        return;
    }
}

void SelfTests::at(double seconds, Step step)
{
    // Rounding keeps a time such as 4.85 s at 4850 ms even if the product falls a hair below it.
    // With this object as the context, a pending step is dropped when the object is destroyed.
    QTimer::singleShot(int(std::lround(seconds * 1000)), Qt::PreciseTimer, this, std::move(step));
}

// All timers start together, so the times count from this call and not from the step before.
void SelfTests::play(const std::vector<std::pair<double, Step>>& script)
{
    for (const auto& [time, step] : script)
        at(time, step);
}

void SelfTests::quit()
{
    QCoreApplication::quit();
}

void SelfTests::debugSnapshots(const QString& folder)
{
    // The lamps come from a copy of the settings that never reaches the store, so no save, a
    // crash or a kill can leave it behind in the user's settings file.
    const AppSettings s =
        patched(Run::snapshot, delegate.store.s(), qEnvironmentVariableIsSet("GH_BELOW"),
                qEnvironmentVariableIsSet("GH_TOP"));
    // A forced rebuild replaces lamps even if their key is unchanged, and the selfTest reason
    // makes them start hanging.
    delegate.rebuild(BuildReason::selfTest, true, s);
    const bool dumping = !qEnvironmentVariableIsSet("GH_NODUMP");
    if (dumping)
        ToolOutput::makeFolder(folder);

    // The lamp is looked up when the step runs, not while the script is put together, because the
    // rebuild at 10.3 s replaces it. The label is kept as a bare pointer, so it must be a string
    // literal.
    auto flickerTest = [this](const char* when) {
        return [this, when] {
            if (auto found = delegate.lamps.find(LampID::gourdlet); found != delegate.lamps.end())
                log(QStringLiteral("flicker-test %1 %2")
                        .arg(QLatin1String(when), found->second.pendant->debugFlicker()));
        };
    };
    // One line per lamp: "<test> <id> <label>: <field>=<0 or 1>".
    auto perLamp = [this](const char* test, const char* label, const char* field,
                          bool (Pendant::*value)() const) {
        return [this, test, label, field, value] {
            for (const auto& [id, lamp] : delegate.lamps)
                log(QStringLiteral("%1 %2 %3: %4=%5")
                        .arg(QLatin1String(test), idOf(id), QLatin1String(label),
                             QLatin1String(field))
                        .arg(int(((*lamp.pendant).*value)())));
        };
    };
    auto litTest = [perLamp](const char* label) {
        return perLamp("switch-test", label, "lit", &Pendant::lit);
    };
    auto hiddenTest = [perLamp](const char* label) {
        return perLamp("visibility-test", label, "hidden", &Pendant::hidden);
    };
    auto dumped = [this, folder, dumping](const char* name) {
        return [this, folder, dumping, name] {
            if (dumping)
                dump(QLatin1String(name), folder);
        };
    };
    // The function is copied into the step, which runs long after this method has returned.
    auto everyLamp = [this](std::function<void(Pendant&)> fn) {
        return [this, fn] {
            for (auto& [id, lamp] : delegate.lamps)
                fn(*lamp.pendant);
        };
    };

    std::vector<std::pair<double, Step>> script;
    // Nine readings 0.12 s apart, from 2.0 s to 2.96 s, follow the flicker over about a second.
    for (int k = 0; k < 9; ++k)
        script.push_back({2 + 0.12 * k, flickerTest("hanging")});
    script.push_back({3.5, dumped("1-rest")});
    script.push_back({3.6, everyLamp([](Pendant& p) { p.setLit(!p.lit(), false); })});
    script.push_back({4.8, litTest("1 at rest")});
    // The pull runs from 4.85 s to about 5.1 s, so the dump at 5.0 s catches the cord held about
    // 30 of its 40 points down. Comparing the lit lines at 4.8 s and 5.3 s shows whether the pull
    // switched the lamp.
    script.push_back({4.85, [this] { simulatePull(); }});
    script.push_back({5.0, dumped("2-toggled")});
    script.push_back({5.3, litTest("2 after pull down")});
    script.push_back({5.5, [this] { simulateDrag(); }});
    // The two dumps fall 0.8 s and 1.6 s into the drag, where the press is about 106 points to the
    // left and 139 to the right. They show the lamp pulled to opposite sides.
    script.push_back({6.3, dumped("2b-dragging")});
    script.push_back({7.1, dumped("2c-dragging")});
    script.push_back({8.8, litTest("3 after swinging")});
    script.push_back({9.3, everyLamp([](Pendant& p) { p.setLit(true, false); })});
    script.push_back({9.5, everyLamp([](Pendant& p) { p.tuckAway(); })});
    script.push_back({10.2, hiddenTest("1 tucked")});
    // A display change, answered as the shell answers one (without waiting for the rest of a
    // burst of changes): every lamp is rebuilt from the stored settings, keeping its tucked
    // state.
    script.push_back({10.3, [this] { delegate.rebuild(BuildReason::screens, true); }});
    // The lamps now come from the stored settings, so one that only the patched copy had enabled
    // is gone. If that is the Gourdlet, these steps log nothing.
    for (int k = 0; k < 5; ++k)
        script.push_back({10.4 + 0.12 * k, flickerTest("tucked")});
    script.push_back({10.9, hiddenTest("2 after display change")});
    script.push_back({11.0, dumped("3-tucked")});
    script.push_back({11.1, everyLamp([](Pendant& p) { p.reveal(); })});
    // Only 0.12 s after the reveal, to catch the lamps on their way down; the next dump, over a
    // second later, shows them at the end of the drop.
    script.push_back({11.22, dumped("4-dropping")});
    script.push_back({12.3, dumped("5-arrived")});
    script.push_back({12.6, [this] { quit(); }});
    play(script);
}

// Draws the layer tree straight into an image instead of grabbing the window, so the desktop
// behind the lamp does not show. The left half of the backdrop is dark and the right half light,
// which lets glow and outlines be judged against both.
void SelfTests::dump(const QString& name, const QString& folder)
{
    for (const auto& [id, lamp] : delegate.lamps) {
        Pendant& pendant = *lamp.pendant;
        const QSizeF size = lamp.window->view()->size();
        const double now = pendant.surroundings().now();
        const QImage image = makeImage(size.width(), size.height(), 2, [&](Canvas& c) {
            QPainterPath whole;
            whole.addRect(QRectF(QPointF(0, 0), size));
            c.fill(whole, RGBA(0.55, 0.6, 0.7, 1));
            QPainterPath left;
            left.addRect(QRectF(0, 0, size.width() / 2, size.height()));
            c.fill(left, RGBA(0.1, 0.1, 0.12, 1));
            LayerRenderer::render(c.painter(), *pendant.root(), now);
        });
        log(QStringLiteral("snapshot %1 %2 %3").arg(name, idOf(id), pendant.debugState()));
        // A file that can't be written is one line naming it; the run goes on.
        ToolOutput::writePNG(image, folder + "/" + name + "-" + idOf(id) + ".png");
    }
}

void SelfTests::gesture(double length, std::function<Vec2(double)> offset)
{
    // The weak pointer keeps a running gesture from holding a lamp alive after a rebuild has torn
    // it down.
    struct Grip {
        std::weak_ptr<Pendant> pendant;
        Vec2 p0;
    };
    std::vector<Grip> grips;
    for (auto& [id, lamp] : delegate.lamps) {
        const Vec2 p0 = lamp.pendant->debugGrabPoint();
        lamp.pendant->mouseDown(p0);
        grips.push_back({lamp.pendant, p0});
    }
    const double t0 = delegate.surroundings->now();
    auto* timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, timer, grips, t0, length, offset] {
        // The position follows from the time elapsed, not from a count of ticks, so late ticks
        // make the path coarser but not slower.
        const double e = delegate.surroundings->now() - t0;
        for (const Grip& grip : grips) {
            // A lamp torn down meanwhile is left alone.
            const std::shared_ptr<Pendant> pendant = grip.pendant.lock();
            if (!pendant)
                continue;
            const Vec2 p = grip.p0 + offset(e);
            // The first tick at or past the end lets go, and it may come a little late. The offset
            // function therefore has to accept times beyond the length.
            if (e < length)
                pendant->mouseDragged(p);
            else
                pendant->mouseUp(p);
        }
        if (e >= length) {
            timer->stop();
            // The timer's own signal is being handled here, so it is deleted later from the event
            // loop and not on the spot.
            timer->deleteLater();
        }
    });
    // Integer division makes this 8 ms, or about 125 moves a second.
    timer->start(1000 / 120);
}

// The press stays at 40 points for the last 0.05 s, so the lamp is let go from a standstill.
void SelfTests::simulatePull()
{
    // Straight down by 40 points over 0.2 s: past the pull-to-switch threshold.
    gesture(0.25, [](double e) { return Vec2(0, std::min(e, 0.2) / 0.2 * 40); });
}

// One full swing takes 2π / 5, about 1.26 s, so the three seconds hold a little over two swings.
void SelfTests::simulateDrag()
{
    // A horizontal swing of 140 points each way.
    gesture(3, [](double e) { return Vec2(140 * std::sin(5 * e), 0); });
}

// Measures three states in turn: hanging and lit, tucked and lit, tucked and off. With the waits
// before them the ten-second windows add up to about 51 s. Auto-hide is turned off first so that
// the lamps are not tucked away during the hanging phase.
void SelfTests::debugBench()
{
    const AppSettings s = patched(Run::bench, delegate.store.s(), false, false);
    delegate.rebuild(BuildReason::selfTest, true, s);
    for (auto& [id, lamp] : delegate.lamps)
        lamp.pendant->setAutoHide(false);

    // Each phase changes the lamps in the callback of the one before, so no change can fall inside
    // a window still being measured. The waits of 16, 3 and 2 s keep the changes themselves out of
    // the figures.
    measure(QStringLiteral("hanging, lit"), 16, 10, [this] {
        for (auto& [id, lamp] : delegate.lamps)
            lamp.pendant->tuckAway();
        measure(QStringLiteral("tucked away, lit"), 3, 10, [this] {
            for (auto& [id, lamp] : delegate.lamps)
                lamp.pendant->setLit(false, false);
            measure(QStringLiteral("tucked away, off"), 2, 10, [this] { quit(); });
        });
    });
}

// Waits `after` seconds, reads the totals, reads them again `length` seconds later, logs the rates
// and then calls `next`. Half a CPU second over ten seconds is 5%; as the time of all threads is
// summed, the figure can pass 100%. The rates divide by the planned length, not by a measured one.
void SelfTests::measure(const QString& name, double after, double length, Step next)
{
    at(after, [this, name, length, next] {
        const Usage u0 = usage();
        at(length, [this, name, length, next, u0] {
            // Read before any logging, so that the report does not count towards its own figures.
            const Usage u1 = usage();
            log(QString::asprintf(
                "bench %s: CPU %.2f%%, %.0f wake-ups/s (%.0f mouse events/s, %.0f frames/s)",
                qUtf8Printable(name), (u1.cpu - u0.cpu) / length * 100,
                double(u1.wakes - u0.wakes) / length, double(u1.mouse - u0.mouse) / length,
                double(u1.ticks - u0.ticks) / length));
            for (const auto& [id, lamp] : delegate.lamps)
                log(QString::asprintf("bench   %s: asleep=%d idle=%d %s", qUtf8Printable(idOf(id)),
                                      int(lamp.window->view()->isSleeping()),
                                      int(lamp.pendant->isIdle()),
                                      qUtf8Printable(lamp.pendant->debugState())));
            next();
        });
    });
}

void SelfTests::debugHoverTest()
{
    QScreen* screen = menuBarScreen();
    // Without a screen the frame is empty and the pointer's resting place becomes the origin.
    const QRectF frame = screen ? QRectF(screen->geometry()) : QRectF();
    const QPointF away = frame.center();
    // The lamps see this pointer and nothing else, from their first frame on.
    scripted = std::make_shared<ScriptedPointerDesktop>();
    scripted->at = away;
    delegate.surroundings = scripted;

    const AppSettings s = patched(Run::hoverTest, delegate.store.s(), false, false);
    delegate.rebuild(BuildReason::launch, true, s);
    for (auto& [id, lamp] : delegate.lamps) {
        lamp.pendant->setAutoHide(true);
        lamp.pendant->setHideDelay(2);
    }
    const auto gourdlet = delegate.lamps.find(LampID::gourdlet);
    // With no Gourdlet there is no hook to visit, so the run ends here instead of playing a script
    // that would log nothing.
    if (gourdlet == delegate.lamps.end()) {
        log(QStringLiteral("hover-test: no gourdlet"));
        quit();
        return;
    }
    // On the hook, 4 points below the top edge of the screen, above the middle of the window.
    const QPointF hook(QRectF(gourdlet->second.window->panel()->geometry()).center().x(),
                       frame.top() + 4);

    auto line = [this](const char* label) {
        return [this, label] {
            const auto found = delegate.lamps.find(LampID::gourdlet);
            if (found == delegate.lamps.end())
                return;
            log(QStringLiteral("hover-test %1: hidden=%2 asleep=%3")
                    .arg(QLatin1String(label))
                    .arg(int(found->second.pendant->hidden()))
                    .arg(int(found->second.window->view()->isSleeping())));
        };
    };
    // The pointer reaches the hook at 6.1 s and is checked after 0.3 s and 0.9 s, which separates
    // passing over from resting. It leaves at 7.6 s; with a hide delay of 2 s, the line at 10.5 s
    // comes 0.9 s after that delay has run out.
    play({
        {6.0, line("1 waiting, pointer away")},
        {6.1, [this, hook] { scripted->at = hook; }},
        {6.4, line("2 just arrived on the canopy")},
        {7.0, line("3 after resting on the canopy")},
        {7.6, [this, away] { scripted->at = away; }},
        {10.5, line("4 after leaving")},
        {15.0, line("5 later")},
        {15.1, [this] { quit(); }},
    });
}
