// The timeline window: host and range choice, the chart, PNG and CSV.
#include "app/ui/TimelineWindow.h"

#include "app/ui/TimelineChart.h"
#include "results/PollStatistics.h"
#include "results/ResultsTable.h"

#include <QComboBox>
#include <QDateTime>
#include <QKeySequence>
#include <QShortcut>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace tarvelin {

namespace {

// Feeds the chart from the results table while polling goes on. Host and range choices, a changed
// bucket count and the timer end in refresh(), which takes a snapshot, updates the host box, works
// out the time range and gives the chart new data; tick() first checks whether anything changed.
// Rows are known by index, which holds only as long as the snapshot's layout number stays the
// same, so m_layout decides when a remembered row must be dropped. Saving a picture uses the data
// on the chart, while the CSV export takes a new snapshot.
constexpr int kRefreshMs = 1000;  // at most one rebuild and repaint a second

int64_t rangeMs(TimelineWindow::Range range)
{
    switch (range) {
    case TimelineWindow::Range::LastMinute:
        return 60'000;
    case TimelineWindow::Range::Last10Minutes:
        return 600'000;
    case TimelineWindow::Range::LastHour:
        return 3'600'000;
    case TimelineWindow::Range::All:
        break;
    }
    // 0 means no fixed length; refresh() then fits the range to the echoes.
    return 0;
}

QString rowLabel(const ResultRow& row)
{
    QString label = QString::fromStdString(row.address.text());
    if (row.kind == RowKind::Hop)
        label = QStringLiteral("%1  %2").arg(row.hop).arg(label);
    if (!row.hostName.empty())
        label += QStringLiteral("  ") + QString::fromStdString(row.hostName);
    return label;
}

// Echoes recorded by every row so far: unchanged means nothing to draw anew.
uint64_t recordedEchoes(const std::vector<ResultRow>& rows)
{
    uint64_t n = 0;
    for (const ResultRow& row : rows)
        if (row.history)
            n += row.history->recorded();
    return n;
}

}  // namespace

TimelineWindow::TimelineWindow(ResultsTable& table, QWidget* parent) : QMainWindow(parent, Qt::Window), m_table(table)
{
    setWindowTitle(tr("Timeline"));
    setAccessibleName(tr("Timeline"));
    auto* body = new QWidget(this);
    setCentralWidget(body);

    m_hosts = new QComboBox(this);
    m_hosts->setAccessibleName(tr("Host"));
    m_hosts->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_ranges = new QComboBox(this);
    m_ranges->setAccessibleName(tr("Time range"));
    for (const QString& name : {tr("Last minute"), tr("Last 10 minutes"), tr("Last hour"), tr("All")})
        m_ranges->addItem(name);
    auto* png = new QPushButton(tr("Save &PNG..."), this);
    auto* csv = new QPushButton(tr("Export &CSV..."), this);
    m_chart = new TimelineChart(this);

    auto* controls = new QHBoxLayout;
    auto* hostLabel = new QLabel(tr("&Host:"), this);
    hostLabel->setBuddy(m_hosts);
    auto* rangeLabel = new QLabel(tr("&Range:"), this);
    rangeLabel->setBuddy(m_ranges);
    controls->addWidget(hostLabel);
    controls->addWidget(m_hosts, 1);
    controls->addWidget(rangeLabel);
    controls->addWidget(m_ranges);
    controls->addStretch();
    controls->addWidget(png);
    controls->addWidget(csv);
    auto* close = new QPushButton(tr("Close"), this);
    close->setToolTip(tr("Close the timeline (Esc, Ctrl+W)"));
    controls->addWidget(close);
    auto* layout = new QVBoxLayout(body);
    layout->addLayout(controls);
    layout->addWidget(m_chart, 1);

    m_hosts->addItem(tr("Whole route"), -1);
    connect(m_hosts, &QComboBox::activated, this, [this] {
        m_wantedRow = m_hosts->currentData().toInt();
        refresh();
    });
    connect(m_ranges, &QComboBox::activated, this, [this] { refresh(); });
    connect(png, &QPushButton::clicked, this, &TimelineWindow::askSavePng);
    connect(csv, &QPushButton::clicked, this, &TimelineWindow::askExportCsv);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ControlModifier | Qt::Key_W)}) {
        auto* closing = new QShortcut(keys, this);
        connect(closing, &QShortcut::activated, this, &QWidget::close);
    }
    connect(m_chart, &TimelineChart::bucketsChanged, this, &TimelineWindow::refresh);

    // Runs only while the window shows: a hidden timeline costs nothing.
    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &TimelineWindow::tick);
    resize(820, 460);
}

// The timer was stopped while the window was hidden, so the chart catches up at once instead of
// after the first interval.
void TimelineWindow::showEvent(QShowEvent*)
{
    refresh();
    m_timer->start();
}

void TimelineWindow::hideEvent(QHideEvent*) { m_timer->stop(); }

const TimelineData& TimelineWindow::data() const { return m_chart->data(); }

// The all-ones layout marks it as unknown. Without that, refresh() would take a layout changed
// since the last drawing as a sign that the wanted row is gone, and reset it to the whole route.
void TimelineWindow::showRow(long row)
{
    m_wantedRow = row;
    m_layout = ~uint64_t{0};  // the row is one of the rows as they are now
    refresh();
}

// Setting the index does not emit activated, hence the refresh of its own.
void TimelineWindow::setRange(Range range)
{
    m_ranges->setCurrentIndex(static_cast<int>(range));
    refresh();
}

// The row really shown, which can differ from m_wantedRow: a row without history is not in the
// box, so the whole route shows until the row has one.
long TimelineWindow::selectedRow() const { return m_hosts->currentData().toInt(); }

void TimelineWindow::fillHostBox(const std::vector<ResultRow>& rows)
{
    std::vector<size_t> polled;
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].history)
            polled.push_back(r);
    if (polled != m_hostRows || m_hosts->count() != int(polled.size()) + 1) {
        m_hostRows = polled;
        m_hosts->clear();
        m_hosts->addItem(tr("Whole route"), -1);
        for (size_t r : polled)
            m_hosts->addItem(rowLabel(rows[r]), int(r));
    }
    // The row asked for when it is there; else the whole route.
    const int index = m_hosts->findData(int(m_wantedRow));
    m_hosts->setCurrentIndex(index >= 0 ? index : 0);
}

void TimelineWindow::tick()
{
    const ResultsTable::Snapshot s = m_table.snapshot();
    // Both checks are needed: a cleared and refilled list could reach the same number of echoes by
    // chance.
    if (s.layout == m_layout && recordedEchoes(s.rows) == m_recorded)
        return;  // no echo came in: the chart stays as it is
    refresh();
}

void TimelineWindow::refresh()
{
    const ResultsTable::Snapshot s = m_table.snapshot();
    if (s.layout != m_layout) {
        // Rows were removed (a new command cleared the list): the indexes are others now, and
        // the row shown before is gone.
        if (m_layout != ~uint64_t{0})
            m_wantedRow = -1;
        m_layout = s.layout;
        // Forces new labels even if the same indexes are polled again, since they now belong to
        // other hosts.
        m_hostRows.clear();
    }
    fillHostBox(s.rows);
    // Counted from the snapshot being drawn, so an echo that arrives meanwhile still shows up as a
    // change at the next tick.
    m_recorded = recordedEchoes(s.rows);

    // Buckets that stay where they are from one rebuild to the next: the range's end is the
    // next bucket boundary after now.
    const size_t count = m_chart->wantedBuckets();
    const int64_t now = wallClockMs();
    // A box without a current item has index -1, which counts as the first range.
    const auto range = static_cast<Range>(std::max(m_ranges->currentIndex(), 0));
    const int64_t span = rangeMs(range);
    int64_t from = 0;
    if (span > 0) {
        // Rounded up so that the buckets cover the whole span: 60000 ms in 350 buckets gives 172
        // ms each, 60200 ms together.
        const int64_t bucket = std::max<int64_t>(1, (span + int64_t(count) - 1) / int64_t(count));
        // With buckets of 172 ms and now at 1000000, the end is 5814 * 172 = 1000008. It moves on
        // only when now crosses a boundary, so echoes keep their buckets between refreshes.
        m_toMs = (now / bucket + 1) * bucket;
        from = m_toMs - bucket * int64_t(count);
    } else {
        // All: from the oldest echo kept to the newest, not to now, so that a poll stopped long
        // ago is not squeezed to the left. The buckets start on a multiple of their width with
        // room for the last echo.
        const int64_t oldest = oldestEchoMs(s.rows, now);
        // Keeps the difference below from turning negative.
        const int64_t newest = std::max(newestEchoMs(s.rows, oldest), oldest);
        // The 1 includes the newest echo's own millisecond; a second is the least, so that a few
        // echoes are not stretched without limit.
        const int64_t wanted = std::max<int64_t>(newest - oldest + 1, 1000);
        // One bucket is held back because rounding the start down can use up nearly a whole one.
        // With 101 buckets and echoes from 12345 to 62344, the width is 50000 / 100 = 500, the
        // start 12000 and the end 62500, past the last echo.
        const int64_t steps = std::max<int64_t>(int64_t(count) - 1, 1);
        const int64_t bucket = std::max<int64_t>(1, (wanted + steps - 1) / steps);
        // Integer division rounds towards zero, so a negative time needs one bucket less: -1 with
        // a width of 500 gives -500, not 0.
        from = oldest / bucket * bucket - (oldest % bucket < 0 ? bucket : 0);
        m_toMs = from + bucket * int64_t(count);
    }
    // selectedRow() reads the box, so this has to come after fillHostBox().
    m_chart->setData(buildTimeline(s.rows, from, m_toMs, count, selectedRow()));
}

QString TimelineWindow::pngCaption() const
{
    const TimelineData& d = data();
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(d.fromMs);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(d.toMs);
    const int offset = from.offsetFromUtc() / 60;
    const QString utc = QStringLiteral("UTC%1%2:%3")
                            .arg(offset < 0 ? '-' : '+')
                            .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                            .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    const QString toText = to.date() == from.date() ? to.toString(QStringLiteral("HH:mm:ss"))
                                                    : to.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    //: The saved chart's caption: the host, the range's start, its end, the offset from UTC
    return tr("Round-trip times of %1, %2 to %3 (%4)")
        .arg(m_hosts->currentText(), from.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), toText, utc);
}

bool TimelineWindow::savePng(const QString& path) const
{
    return m_chart->renderForSaving(m_chart->size(), pngCaption()).save(path, "PNG");
}

// Takes the start and the row from what the window shows, but the samples from the table as it is
// now.
bool TimelineWindow::exportCsv(const QString& path) const
{
    const ResultsTable::Snapshot s = m_table.snapshot();
    const std::string text = timelineCsv(s.rows, data().fromMs, selectedRow());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.data(), qint64(text.size()));
    // QSaveFile replaces the target only here and reports an earlier failed write as false, so
    // write() needs no check of its own and an existing file survives a failure.
    return file.commit();
}

void TimelineWindow::cannotWrite(const QString& path)
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), tr("Could not write %1.").arg(path),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TimelineWindow::askSavePng()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save timeline as PNG"),
                                                      QStringLiteral("timeline.png"), tr("PNG images (*.png)"));
    if (!path.isEmpty() && !savePng(path))
        cannotWrite(path);
}

void TimelineWindow::askExportCsv()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Export timeline samples"),
                                                      QStringLiteral("timeline.csv"), tr("CSV files (*.csv)"));
    if (!path.isEmpty() && !exportCsv(path))
        cannotWrite(path);
}

}  // namespace tarvelin
