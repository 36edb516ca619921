// The timeline window: the round-trip times of one host over time, or of every host one above
// the other in route order. Over the polled rows (the last minute, ten minutes, hour or all that
// is kept; live while polling, but rebuilt at most once a second and only when an echo came in,
// so it never adds to a poll visit's cost) or over a monitor's recording (a target of it, over
// the last hour, six hours, day, week or all of it, paged back and forth; rebuilt when the
// monitor writes more). Saves the chart as PNG and the echoes as CSV.
#pragma once

#include "results/Timeline.h"
#include "results/TimelineSource.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace tarvelin {

class ResultsTable;
class TimelineChart;

// A main window of its own, so that assistive tools see a window; Escape, Ctrl+W and its Close
// button close it.
class TimelineWindow final : public QMainWindow {
    Q_OBJECT

public:
    enum class Range { LastMinute, Last10Minutes, LastHour, All, Last6Hours, LastDay, LastWeek };

    // A window of its own over the polled rows of table (parent: the main window, which it
    // closes with).
    TimelineWindow(ResultsTable& table, QWidget* parent);
    // The same over another source.
    TimelineWindow(std::unique_ptr<TimelineSource> source, QWidget* parent);
    ~TimelineWindow() override;
    // A window over the recording at path (deleted when closed); null with error set when the
    // file cannot be read.
    static TimelineWindow* openRecording(const QString& path, QWidget* parent, QString& error);

    // Shows the host with this key alone (a row's index, a recording's lane), or every host (-1).
    void showRow(long row);
    // The range, when the source offers it.
    void setRange(Range range);
    // A recording's target, when it holds one of that name.
    void showTarget(const QString& target);
    // Pages a recording's range back (earlier) or forth by its own length.
    void page(bool earlier);
    // Rebuilds the chart's data now (the timer does so when echoes came in).
    void refresh();

    bool savePng(const QString& path) const;
    // The line above the saved chart: the host shown and the time range, in local time with its
    // offset from UTC.
    QString pngCaption() const;
    bool exportCsv(const QString& path) const;

    TimelineChart* chart() const { return m_chart; }
    const TimelineData& data() const;
    TimelineSource& source() const { return *m_source; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();
    void fillHostBox(const std::vector<TimelineHost>& hosts);
    void fillTargetBox();
    long selectedRow() const;
    Range currentRange() const;
    void askSavePng();
    void askExportCsv();
    void cannotWrite(const QString& path);

    std::unique_ptr<TimelineSource> m_source;
    TimelineChart* m_chart = nullptr;
    QComboBox* m_targets = nullptr;   // a recording's targets
    QLabel* m_targetLabel = nullptr;
    QComboBox* m_hosts = nullptr;     // "Whole route", then every host
    QComboBox* m_ranges = nullptr;
    QPushButton* m_earlier = nullptr; // a recording's paging
    QPushButton* m_later = nullptr;
    QLabel* m_rangeText = nullptr;    // a recording's range as dates and times
    QTimer* m_timer = nullptr;
    long m_wantedRow = -1;            // the host asked for, kept while the host box is refilled
    uint64_t m_layout = ~uint64_t{0};  // of the hosts the host box was filled from
    std::vector<TimelineHost> m_hostRows;  // the hosts in the host box after "Whole route"
    uint64_t m_recorded = 0;          // the source's version at the last rebuild
    int64_t m_toMs = 0;               // the range's end at the last rebuild
    int64_t m_pageMs = 0;             // a recording's range this far back from its end
    int64_t m_lastRebuildMs = 0;      // wall clock of the last rebuild (a recording's throttle)
};

}  // namespace tarvelin
