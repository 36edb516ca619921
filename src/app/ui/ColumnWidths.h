// Default widths of the ResultList's columns: wide enough for the column's title and for the
// widest value the column shows, in the font the list really uses.
#pragma once

#include <QString>

class QFont;
class QWidget;

namespace tarvelin {

// The widest text a column shows (an address, "9999ms / 9999ms", a host name of 24 characters,
// ...). Empty outside the list's columns.
QString columnSampleValue(int column);
// The column's title from the string table.
QString columnTitle(int column);

// Pixels for a column that fit both its title and its sample value in font (the list's font),
// plus padding (what the view adds around a cell's text on both sides together). The title is
// measured in bold, as the header measures it for a highlighted section. The host name column
// also holds the row's lamp, so its width covers the lamp and the gap beside it. 0 outside the
// list's columns.
int defaultColumnWidth(int column, const QFont& font, int padding);

// The padding DefaultColumnWidth wants for a list with view's style: the larger of the margins
// an item view gives a cell's text and a header gives its title.
int columnPadding(const QWidget& view);

}  // namespace tarvelin
