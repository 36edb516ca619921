// A window over plain data for the core's unit tests: a ResultList of rows, a HostBox of
// entries, a status text, button states. Thread-safe (one recursive lock stands for the UI
// thread's serialisation), and it records every status text so tests can read the sequence.
#pragma once

#include "app/WindowPort.h"
#include "probes/Traceroute.h"

#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace tarvelin::test {

struct FakeRow {
    std::array<std::string, 8> cells;
    int icon = -1;
    uint32_t value = 0;
};

class FakeWindowPort : public WindowPort {
public:
    void invoke(const std::function<void()>& fn) override
    {
        std::lock_guard lock(m);
        fn();
    }
    void waitUntil(const std::function<bool()>& condition) override
    {
        while (!condition())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    int rowCount() override { std::lock_guard l(m); return static_cast<int>(rows.size()); }
    std::string cell(int row, int column) override
    {
        std::lock_guard l(m);
        return valid(row) ? rows[size_t(row)].cells[size_t(column)] : std::string{};
    }
    int iconIndex(int row) override { std::lock_guard l(m); return valid(row) ? rows[size_t(row)].icon : -1; }
    uint32_t itemValue(int row) override { std::lock_guard l(m); return valid(row) ? rows[size_t(row)].value : 0; }
    void setCell(int row, int column, const std::string& text) override
    {
        std::lock_guard l(m);
        if (valid(row))
            rows[size_t(row)].cells[size_t(column)] = text.substr(0, 259);
    }
    void setIconAndValue(int row, int icon, uint32_t value) override
    {
        std::lock_guard l(m);
        if (valid(row)) {
            rows[size_t(row)].icon = icon;
            rows[size_t(row)].value = value;
        }
    }
    void addResultRow(const std::string& rowText, int icon) override
    {
        std::lock_guard l(m);
        FakeRow row;
        row.icon = icon;
        size_t col = 0, i = 0;
        // Runs of tabs are one separator; leading tabs are skipped.
        while (i < rowText.size() && col < 8) {
            while (i < rowText.size() && rowText[i] == '\t')
                ++i;
            if (i >= rowText.size())
                break;
            size_t end = rowText.find('\t', i);
            if (end == std::string::npos)
                end = rowText.size();
            row.cells[col++] = rowText.substr(i, end - i);
            i = end;
        }
        rows.push_back(row);
    }
    void deleteRow(int row) override { std::lock_guard l(m); if (valid(row)) rows.erase(rows.begin() + row); }
    void clearRows() override { std::lock_guard l(m); rows.clear(); }
    std::string columnTitle(int column) override
    {
        static const char* titles[] = {"Host Name", "IP Address", "Hop",      "Ping Time",
                                       "Ping Avg",  "% Loss",     "Pkts r/s", "Ping best/worst"};
        return titles[column];
    }
    int columnWidth(int column) override { std::lock_guard l(m); return widths[size_t(column)]; }
    void setColumnWidth(int column, int pixels) override { std::lock_guard l(m); widths[size_t(column)] = pixels; }
    void setResultListEnabled(bool on) override { std::lock_guard l(m); listEnabled = on; }

    std::string hostBoxText() override { std::lock_guard l(m); return hostText; }
    void rememberHost(const std::string& text) override
    {
        std::lock_guard l(m);
        remembered.push_back(text);
    }
    std::vector<HostEntry> hostEntries() override { std::lock_guard l(m); return entries; }
    void appendHostEntry(const HostEntry& entry) override { std::lock_guard l(m); entries.push_back(entry); }
    void setHostBoxEnabled(bool on) override { std::lock_guard l(m); hostBoxEnabled = on; }

    void setStatusText(const std::string& text) override
    {
        std::lock_guard l(m);
        status = text;
        statusHistory.push_back(text);
    }
    std::string statusText() override { std::lock_guard l(m); return status; }

    void enableButton(int command, bool on) override { std::lock_guard l(m); buttonEnabled[command] = on; }
    bool isButtonEnabled(int command) override
    {
        std::lock_guard l(m);
        auto it = buttonEnabled.find(command);
        return it == buttonEnabled.end() || it->second;
    }
    void setButtonImage(int command, int image) override { std::lock_guard l(m); buttonImage[command] = image; }
    void enableCommandButtons(bool on) override
    {
        for (int c : {1002, 1003, 1005, 40013, 1010, 1013})
            enableButton(c, on);
    }
    void setProgressRange(uint16_t maximum) override { std::lock_guard l(m); progressMax = maximum; }
    void setProgressPosition(int position) override { std::lock_guard l(m); progressPos = position; }
    void enableOptionsMenuItem(int position, bool on) override { std::lock_guard l(m); menuItemEnabled[position] = on; }

    void setCurrentTrace(std::unique_ptr<TraceRequest> trace) override
    {
        std::lock_guard l(m);
        currentTrace = std::move(trace);
    }
    bool traceRunning() override { std::lock_guard l(m); return currentTrace != nullptr; }

    PixelRect restoredGeometry() override { std::lock_guard l(m); return geometry; }
    void setGeometryInWorkArea(const PixelRect& rect) override { std::lock_guard l(m); geometry = rect; }
    DialogBase dialogBase() override { return base; }

    // Plain data, reachable by the test (lock m when other threads run).
    std::recursive_mutex m;
    std::vector<FakeRow> rows;
    std::array<int, 8> widths{168, 94, 36, 60, 56, 52, 56, 92};  // defaults at base 8 x 16
    bool listEnabled = true;
    std::string hostText;
    std::vector<std::string> remembered;
    std::vector<HostEntry> entries;
    bool hostBoxEnabled = true;
    std::string status;
    std::vector<std::string> statusHistory;
    std::map<int, bool> buttonEnabled;
    std::map<int, int> buttonImage;
    uint16_t progressMax = 0;
    int progressPos = 0;
    std::map<int, bool> menuItemEnabled;
    std::unique_ptr<TraceRequest> currentTrace;
    PixelRect geometry;
    DialogBase base{8, 16};

private:
    bool valid(int row) const { return row >= 0 && size_t(row) < rows.size(); }
};

}  // namespace tarvelin::test
