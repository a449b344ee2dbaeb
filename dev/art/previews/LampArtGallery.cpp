// Writes every fixture and preview picture to look at by eye: the bulb layers (one socket per
// finish), halo, pilot dots, embers, the canopy and all handles (4 shapes x 7 finishes) at
// scale 4, the bulb, handle and Gourdlet previews, and two contact sheets of them over a dark
// and a light backdrop.
// Usage: dev_LampArtGallery <folder>
#include "art/Image.h"
#include "art/fixtures/FixtureArt.h"
#include "art/fixtures/SolidArt.h"
#include "art/previews/Previews.h"
#include "model/GlowTheme.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <vector>

namespace {

// The name is also the file name without its ending; the contact sheets use only the image.
struct Entry {
    QString name;
    QImage image;
};

// Every picture side by side in rows, each scaled to a common height, over a backdrop.
QImage sheet(const std::vector<Entry>& entries, const QColor& backdrop)
{
    constexpr int cell = 160;
    constexpr int perRow = 10;
    // Rounds up so that a part-filled last row gets its space: 25 entries give (25 + 9) / 10 = 3
    // rows.
    const int rows = (static_cast<int>(entries.size()) + perRow - 1) / perRow;
    QImage out(cell * perRow, cell * rows, QImage::Format_RGBA8888_Premultiplied);
    out.fill(backdrop);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const QImage& img = entries[i].image;
        // Fits the picture into 152 x 152, enlarging small ones too. A 300 x 150 image becomes 152
        // x 76 and, centred in its 160 cell, starts 4 from the left and 42 from the top.
        const QSizeF size = QSizeF(img.size()).scaled(cell - 8, cell - 8, Qt::KeepAspectRatio);
        // Cells fill from left to right, then downwards: entry 23 sits in column 3 of row 2, at
        // (480, 320).
        const int x = static_cast<int>(i % perRow) * cell;
        const int y = static_cast<int>(i / perRow) * cell;
        p.drawImage(QRectF(x + (cell - size.width()) / 2, y + (cell - size.height()) / 2,
                           size.width(), size.height()),
                    img);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object exists, because Qt chooses its platform there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);

    std::vector<Entry> fixtures;
    std::vector<Entry> previews;
    // Saving and listing happen together, so the sheets show just what was written as single
    // files. A repeated name would replace the earlier file yet still fill two cells.
    const auto add = [&](std::vector<Entry>& list, const QString& name, const QImage& image) {
        savePNG(image, dir + "/" + name + ".png");
        list.push_back({name, image});
    };

    for (const Finish f : Finish::allCases())
        add(fixtures, "socket-" + f.rawValue(), FixtureArt::socket(f, 1, 4));
    add(fixtures, "glass", FixtureArt::glassBase(1, 4));
    add(fixtures, "filament-off", FixtureArt::filament(false, 1, 4));
    add(fixtures, "filament-on", FixtureArt::filament(true, 1, 4));
    add(fixtures, "inner-glow", FixtureArt::innerGlow(1, 4));
    add(fixtures, "highlights", FixtureArt::highlights(1, 4));
    add(fixtures, "bulb-halo", FixtureArt::bulbHalo());
    add(fixtures, "pilot-off", FixtureArt::pilot(false, 8));
    add(fixtures, "pilot-on", FixtureArt::pilot(true, 8));
    add(fixtures, "ember-warm", FixtureArt::ember(RGBA(1, 0.78, 0.45, 1)));
    // The ember takes any colour, so each theme's halo colour is tried besides the warm one above.
    for (const GlowTheme t : GlowTheme::allCases())
        add(fixtures, "ember-" + t.rawValue(), FixtureArt::ember(t.halo()));
    for (const Finish f : Finish::allCases())
        add(fixtures, "canopy-" + f.rawValue(), FixtureArt::canopy(f, 4));
    // Shape is the outer loop, so the finishes of one shape stand next to each other on the
    // sheets.
    for (const HandleShape s : HandleShape::allCases())
        for (const Finish f : Finish::allCases())
            add(fixtures, "handle-" + s.rawValue() + "-" + f.rawValue(), SolidArt::handle(s, f, 4));

    // Two light states times four finishes give eight pictures, the unlit four first.
    for (const bool lit : {false, true}) {
        for (const Finish f : {Finish::black, Finish::brass, Finish::porcelain, Finish::walnut}) {
            BulbConfig bulb;
            bulb.lit = lit;
            bulb.finish = f;
            add(previews, QString("preview-bulb-%1-%2").arg(lit ? "on" : "off", f.rawValue()),
                Previews::bulb(bulb, true));
        }
    }
    BulbConfig big;
    big.scale = 1.6;
    big.lit = true;
    add(previews, "preview-bulb-1.6", Previews::bulb(big, false));
    for (const HandleShape s : HandleShape::allCases()) {
        // A fresh configuration each time leaves every other setting at its default, so the
        // pictures differ only in shape.
        HandleConfig handle;
        handle.shape = s;
        add(previews, "preview-handle-" + s.rawValue(), Previews::handle(handle));
    }
    for (const CordStyle c : CordStyle::allCases()) {
        HandleConfig handle;
        handle.cordStyle = c;
        // One fixed finish for all cords, so that only the cord style changes between these
        // pictures.
        handle.finish = Finish::oak;
        add(previews, "preview-handle-cord-" + c.rawValue(), Previews::handle(handle));
    }
    GourdletConfig gourdlet;
    add(previews, "preview-gourdlet-on", Previews::gourdlet(gourdlet, 120, true));
    // The configuration is reused, so its lit flag and the last argument of the preview call are
    // switched together.
    gourdlet.lit = false;
    add(previews, "preview-gourdlet-off", Previews::gourdlet(gourdlet, 120, false));

    // The fixtures come first and the previews follow. Copying entries is cheap because QImage
    // shares its pixels until one copy is changed.
    std::vector<Entry> all = fixtures;
    all.insert(all.end(), previews.begin(), previews.end());
    // Halos, glows and glass are translucent, so their edges look different on each backdrop.
    savePNG(sheet(all, QColor(38, 40, 48)), dir + "/sheet-dark.png");
    savePNG(sheet(all, QColor(236, 234, 228)), dir + "/sheet-light.png");
    std::printf("%zu pictures written to %s\n", all.size(), argv[1]);
    return 0;
}
