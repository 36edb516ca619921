// The timeline window: the round-trip times of one polled host over time, or of every polled row
// one above the other in route order, over the last minute, ten minutes, hour or all that is
// kept. Live while polling, but rebuilt at most once a second and only when an echo came in, so
// it never adds to a poll visit's cost. Saves the chart as PNG and the kept echoes as CSV.
#pragma once

#include "results/Timeline.h"

#include <QMainWindow>

#include <cstdint>
#include <vector>

class QComboBox;
class QTimer;

namespace tarvelin {

class ResultsTable;
class TimelineChart;

// A main window of its own, so that assistive tools see a window; Escape, Ctrl+W and its Close
// button close it.
class TimelineWindow final : public QMainWindow {
    Q_OBJECT

public:
    enum class Range { LastMinute, Last10Minutes, LastHour, All };

    // A window of its own (parent: the main window, which it closes with).
    TimelineWindow(ResultsTable& table, QWidget* parent);

    // Shows the row with this index of the table alone, or every polled row (-1).
    void showRow(long row);
    void setRange(Range range);
    // Rebuilds the chart's data now (the timer does so once a second when echoes came in).
    void refresh();

    bool savePng(const QString& path) const;
    // The line above the saved chart: the host shown and the time range, in local time with its
    // offset from UTC.
    QString pngCaption() const;
    bool exportCsv(const QString& path) const;

    TimelineChart* chart() const { return m_chart; }
    const TimelineData& data() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();
    void fillHostBox(const std::vector<ResultRow>& rows);
    long selectedRow() const;
    void askSavePng();
    void askExportCsv();
    void cannotWrite(const QString& path);

    ResultsTable& m_table;
    TimelineChart* m_chart = nullptr;
    QComboBox* m_hosts = nullptr;     // "Whole route", then every polled row
    QComboBox* m_ranges = nullptr;
    QTimer* m_timer = nullptr;
    long m_wantedRow = -1;            // the row asked for, kept while the host box is refilled
    uint64_t m_layout = ~uint64_t{0};  // of the rows the host box was filled from
    std::vector<size_t> m_hostRows;   // the rows in the host box after "Whole route"
    uint64_t m_recorded = 0;          // echoes of all rows at the last rebuild
    int64_t m_toMs = 0;               // the range's end at the last rebuild
};

}  // namespace tarvelin
