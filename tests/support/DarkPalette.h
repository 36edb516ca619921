// A dark palette as a dark desktop theme hands it to Qt, for the screenshot tools.
#pragma once

#include <QColor>
#include <QPalette>

namespace tarvelin::test {

// Fills a fresh QPalette role by role from four shared shades plus a few accents and returns it by
// value, leaving it to the caller to apply it.
inline QPalette darkPalette()
{
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230), disabled(127, 127, 127);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    // Striped rows alternate between 30, 30, 32 and the slightly lighter window shade.
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(110, 170, 255));
    p.setColor(QPalette::LinkVisited, QColor(170, 140, 255));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    // Must follow the calls above: setColor without a group writes the active, inactive and
    // disabled groups alike, so an earlier disabled grey would be overwritten. Here disabled Text
    // drops from 230 to 127 while the other two groups keep 230.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

}  // namespace tarvelin::test
