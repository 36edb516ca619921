// What the settings file needs of a window, over plain values: the HostBox's list, the window's
// place and the column widths (the settings tests set and read them directly).
#pragma once

#include "settings/SettingsStore.h"

#include <array>
#include <vector>

namespace tarvelin::test {

class FakeSettingsWindow : public SettingsWindow {
public:
    std::vector<HostEntry> hostEntries() override { return entries; }
    void appendHostEntry(const HostEntry& entry) override { entries.push_back(entry); }
    PixelRect restoredGeometry() override { return geometry; }
    void setGeometryInWorkArea(const PixelRect& rect) override { geometry = rect; }
    int columnWidth(int column) override { return widths[size_t(column)]; }
    void setColumnWidth(int column, int pixels) override { widths[size_t(column)] = pixels; }
    DialogBase dialogBase() override { return base; }

    std::vector<HostEntry> entries;
    std::array<int, 10> widths{168, 94, 36, 60, 56, 52, 56, 92, 60, 180};  // defaults at base 8 x 16
    PixelRect geometry;
    DialogBase base{8, 16};
    Options options;  // the record the settings file fills and the save writes
};

}  // namespace tarvelin::test
