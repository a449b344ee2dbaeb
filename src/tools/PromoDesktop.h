// The mock desktop the teaser films its lamps on: a wallpaper of layered hills under a sky (a
// moon and stars in dark mode), a notes window with a Halloween checklist, and the right end
// of the top bar with the clock, three status symbols, a battery and the app's own icon. The
// symbols are our own vector drawings. Everything is fixed art, drawn once per language and
// appearance.
#pragma once

#include "art/Canvas.h"
#include "tools/PromoVideo.h"

#include <QFont>
#include <QString>

#include <span>
#include <string_view>

namespace PromoVideo {

// The clock of the top bar: "Sat Oct 31  9:41 PM" or "10月31日 周六 下午9:41".
QString clockText(Lang lang);
QFont clockFont(const Canvas& c);
// The width kept for the clock: the wider of the two languages' clock texts, each rounded up
// to a whole point, so the status symbols stand in the same places in both.
double clockSlot();

struct NotesText {
    QString date;
    QString title;
    std::array<QString, 3> items; // the first two are done
};
const NotesText& notesText(Lang lang);

// The desktop of `region` at `scale`, drawn in screen coordinates.
QImage desktop(Lang lang, bool dark);

void wallpaper(Canvas& c, bool dark);
void notesWindow(Canvas& c, const QRectF& rect, bool dark, Lang lang);
void menuBar(Canvas& c, bool dark, Lang lang);
void battery(Canvas& c, Vec2 center, const RGBA& ink);

enum class SymbolWeight { light, regular, medium };

// One of the desktop's symbols, centred on the point, about `size` points across, in the
// palette's colours (or the colour alone): "square.and.pencil", "textformat", "checklist",
// "switch.2", "magnifyingglass", "wifi", "checkmark.circle.fill" (the mark in the first
// colour on a disc of the second) and "circle". Any other name draws nothing.
void symbol(Canvas& c, std::string_view name, Vec2 center, double size, SymbolWeight weight,
            const RGBA& color, std::span<const RGBA> palette = {});

} // namespace PromoVideo
