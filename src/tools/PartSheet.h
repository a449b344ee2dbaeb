// One sheet of every pull-handle shape in every finish, with the tucked-away ember and the
// canopy of each finish in a last row.
#pragma once

#include <QImage>
#include <QString>

namespace PartSheet {

// Columns of 80 points per finish, rows of 54 points per shape plus the last row, at pixel
// scale 4.
QImage draw();

// Writes the sheet to `file` (the name as given), making its folder if missing. The exit
// status: 0, or 1 after a line on stderr when the file can't be written.
int run(const QString& file);

} // namespace PartSheet
