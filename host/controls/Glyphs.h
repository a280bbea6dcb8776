#pragma once

#include <QIcon>

namespace controls {

/// Button glyphs of the suite, drawn here (no image files to ship). Each is a two-image
/// glyph: the normal picture and a greyed one for the disabled state.
QIcon calendarGlyph();
QIcon errorsGlyph();
QIcon queryGlyph();
QIcon acceptGlyph();
QIcon cancelGlyph();
QIcon helpGlyph();

/// The suite's logo for the top band of process forms, `size` pixels.
QPixmap quorvatLogo(QSize size);

} // namespace controls
