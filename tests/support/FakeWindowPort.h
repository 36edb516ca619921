// A window without widgets for the core's tests: the real window state (results table, status,
// controls, trace) plus what the settings file needs of a window, and a record of every status
// text and remembered host so tests can read the sequence.
#pragma once

#include "app/WindowState.h"
#include "results/CellText.h"
#include "settings/SettingsStore.h"
#include "support/ResultRows.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace tarvelin::test {

// One row as the list shows it.
struct FakeRow {
    std::array<std::string, 8> cells;
    int icon = -1;
    uint32_t value = 0;
};

class FakeWindowPort : public WindowState, public SettingsWindow {
public:
    // The rows as the list would show them now.
    std::vector<FakeRow> rows()
    {
        std::vector<FakeRow> shown;
        for (const ResultRow& row : results().rows()) {
            FakeRow r{{}, row.icon, row.itemValue()};
            for (int c = 0; c < 8; ++c)
                r.cells[size_t(c)] = cellText(row, c);
            shown.push_back(r);
        }
        return shown;
    }
    void setRows(const std::vector<FakeRow>& rows)
    {
        std::vector<ResultRow> made;
        for (const FakeRow& r : rows)
            made.push_back(rowFromCells(r.cells, r.icon, r.value));
        results().assign(std::move(made));
    }
    void addResultRow(std::string_view rowText, int icon) { addRow(*this, rowText, icon); }
    int rowCount() { return static_cast<int>(results().size()); }
    std::string cell(int row, int column)
    {
        const auto r = results().row(size_t(row));
        return r ? cellText(*r, column) : std::string{};
    }
    int iconIndex(int row)
    {
        const auto r = results().row(size_t(row));
        return r ? r->icon : -1;
    }

    void setStatusText(const std::string& text) override
    {
        {
            const std::lock_guard lock(m_record);
            m_statusHistory.push_back(text);
        }
        WindowState::setStatusText(text);
    }
    std::vector<std::string> statusHistory()
    {
        const std::lock_guard lock(m_record);
        return m_statusHistory;
    }
    void clearStatusHistory()
    {
        const std::lock_guard lock(m_record);
        m_statusHistory.clear();
    }
    void rememberHost(const std::string& text) override
    {
        {
            const std::lock_guard lock(m_record);
            m_remembered.push_back(text);
        }
        WindowState::rememberHost(text);
    }
    std::vector<std::string> remembered()
    {
        const std::lock_guard lock(m_record);
        return m_remembered;
    }

    // SettingsWindow over plain values (the settings tests set and read them directly; no
    // other thread runs then).
    std::vector<HostEntry> hostEntries() override { return entries; }
    void appendHostEntry(const HostEntry& entry) override { entries.push_back(entry); }
    PixelRect restoredGeometry() override { return geometry; }
    void setGeometryInWorkArea(const PixelRect& rect) override { geometry = rect; }
    int columnWidth(int column) override { return widths[size_t(column)]; }
    void setColumnWidth(int column, int pixels) override { widths[size_t(column)] = pixels; }
    DialogBase dialogBase() override { return base; }

    std::vector<HostEntry> entries;
    std::array<int, 9> widths{168, 94, 36, 60, 56, 52, 56, 92, 60};  // defaults at base 8 x 16
    PixelRect geometry;
    DialogBase base{8, 16};

private:
    std::mutex m_record;
    std::vector<std::string> m_statusHistory;
    std::vector<std::string> m_remembered;
};

}  // namespace tarvelin::test
