// The timeline window: target, host and range choice, the chart, PNG and CSV.
#include "app/ui/TimelineWindow.h"

#include "app/ui/TimelineChart.h"
#include "recording/RecordingTimelineSource.h"
#include "results/PollStatistics.h"
#include "results/ResultsTable.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace tarvelin {

namespace {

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
    case TimelineWindow::Range::Last6Hours:
        return 6 * 3'600'000;
    case TimelineWindow::Range::LastDay:
        return 86'400'000;
    case TimelineWindow::Range::LastWeek:
        return 7 * 86'400'000LL;
    case TimelineWindow::Range::All:
        break;
    }
    return 0;
}

// The ranges a recording offers: hours to a week back from its newest probe.
QString recordingRangeName(TimelineWindow::Range range)
{
    switch (range) {
    case TimelineWindow::Range::LastHour:
        return TimelineWindow::tr("Last hour");
    case TimelineWindow::Range::Last6Hours:
        return TimelineWindow::tr("Last 6 hours");
    case TimelineWindow::Range::LastDay:
        return TimelineWindow::tr("Last day");
    case TimelineWindow::Range::LastWeek:
        return TimelineWindow::tr("Last week");
    default:
        break;
    }
    return TimelineWindow::tr("All");
}

QString rowLabel(const TimelineHost& row)
{
    QString label = QString::fromStdString(row.address);
    if (row.hop > 0)
        label = QStringLiteral("%1  %2").arg(row.hop).arg(label);
    if (!row.name.empty())
        label += QStringLiteral("  ") + QString::fromStdString(row.name);
    return label;
}

}  // namespace

TimelineWindow::TimelineWindow(ResultsTable& table, QWidget* parent)
    : TimelineWindow(std::make_unique<TableTimelineSource>(table), parent)
{
}

TimelineWindow::~TimelineWindow() = default;

TimelineWindow* TimelineWindow::openRecording(const QString& path, QWidget* parent, QString& error)
{
    std::string why;
    std::unique_ptr<RecordingTimelineSource> source = RecordingTimelineSource::open(path.toStdString(), why);
    if (!source) {
        error = QString::fromStdString(why);
        return nullptr;
    }
    auto* window = new TimelineWindow(std::move(source), parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

TimelineWindow::TimelineWindow(std::unique_ptr<TimelineSource> source, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_source(std::move(source))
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

    // A recording: its targets, a range back from its newest probe, and paging.
    m_targets = new QComboBox(this);
    m_targets->setAccessibleName(tr("Target"));
    m_targets->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_targetLabel = new QLabel(tr("&Target:"), this);
    m_targetLabel->setBuddy(m_targets);
    m_earlier = new QPushButton(tr("&Earlier"), this);
    m_earlier->setToolTip(tr("Show the stretch before this one"));
    m_later = new QPushButton(tr("&Later"), this);
    m_later->setToolTip(tr("Show the stretch after this one"));
    m_rangeText = new QLabel(this);
    m_rangeText->setTextFormat(Qt::PlainText);
    const bool recording = !m_source->live();
    for (QWidget* w : std::initializer_list<QWidget*>{m_targets, m_targetLabel, m_earlier, m_later, m_rangeText})
        w->setVisible(recording);
    if (recording) {
        m_ranges->clear();
        for (Range r : {Range::LastHour, Range::Last6Hours, Range::LastDay, Range::LastWeek, Range::All})
            m_ranges->addItem(recordingRangeName(r), int(r));
        m_ranges->setCurrentIndex(m_ranges->findData(int(Range::LastDay)));
        const QString file = QFileInfo(QString::fromStdString(static_cast<RecordingTimelineSource&>(*m_source).path())).fileName();
        setWindowTitle(tr("Timeline of %1").arg(file));
        m_chart->setEmptyText(tr("No probes in this range."));
    }

    auto* controls = new QHBoxLayout;
    controls->addWidget(m_targetLabel);
    controls->addWidget(m_targets);
    auto* hostLabel = new QLabel(tr("&Host:"), this);
    hostLabel->setBuddy(m_hosts);
    auto* rangeLabel = new QLabel(tr("&Range:"), this);
    rangeLabel->setBuddy(m_ranges);
    controls->addWidget(hostLabel);
    controls->addWidget(m_hosts, 1);
    controls->addWidget(rangeLabel);
    controls->addWidget(m_ranges);
    controls->addWidget(m_earlier);
    controls->addWidget(m_later);
    controls->addStretch();
    controls->addWidget(png);
    controls->addWidget(csv);
    auto* close = new QPushButton(tr("Close"), this);
    close->setToolTip(tr("Close the timeline (Esc, Ctrl+W)"));
    controls->addWidget(close);
    auto* layout = new QVBoxLayout(body);
    layout->addLayout(controls);
    layout->addWidget(m_rangeText);
    layout->addWidget(m_chart, 1);

    m_hosts->addItem(tr("Whole route"), -1);
    connect(m_hosts, &QComboBox::activated, this, [this] {
        m_wantedRow = m_hosts->currentData().toInt();
        refresh();
    });
    connect(m_ranges, &QComboBox::activated, this, [this] {
        m_pageMs = 0;
        refresh();
    });
    connect(m_targets, &QComboBox::activated, this, [this] { showTarget(m_targets->currentText()); });
    connect(m_earlier, &QPushButton::clicked, this, [this] { page(true); });
    connect(m_later, &QPushButton::clicked, this, [this] { page(false); });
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
    fillTargetBox();
    resize(recording ? 980 : 820, 460);
}

void TimelineWindow::showEvent(QShowEvent*)
{
    refresh();
    m_timer->start();
}

void TimelineWindow::hideEvent(QHideEvent*) { m_timer->stop(); }

const TimelineData& TimelineWindow::data() const { return m_chart->data(); }

void TimelineWindow::showRow(long row)
{
    m_wantedRow = row;
    m_layout = ~uint64_t{0};  // the row is one of the rows as they are now
    refresh();
}

void TimelineWindow::setRange(Range range)
{
    const int index = m_source->live() ? static_cast<int>(range) : m_ranges->findData(int(range));
    if (index < 0 || index >= m_ranges->count())
        return;
    m_ranges->setCurrentIndex(index);
    m_pageMs = 0;
    refresh();
}

TimelineWindow::Range TimelineWindow::currentRange() const
{
    const QVariant data = m_ranges->currentData();
    if (data.isValid())
        return static_cast<Range>(data.toInt());
    return static_cast<Range>(std::max(m_ranges->currentIndex(), 0));  // the polled rows' ranges by index
}

void TimelineWindow::showTarget(const QString& target)
{
    m_source->selectTarget(target.toStdString());
    m_wantedRow = -1;
    m_pageMs = 0;
    fillTargetBox();
    refresh();
}

void TimelineWindow::fillTargetBox()
{
    if (m_source->live())
        return;
    const std::vector<std::string> targets = m_source->targets();
    m_targets->clear();
    for (const std::string& t : targets)
        m_targets->addItem(QString::fromStdString(t));
    m_targets->setCurrentIndex(m_targets->findText(QString::fromStdString(m_source->target())));
    m_targets->setEnabled(targets.size() > 1);
}

void TimelineWindow::page(bool earlier)
{
    const int64_t span = rangeMs(currentRange());
    if (m_source->live() || span == 0)
        return;
    m_pageMs = std::max<int64_t>(0, m_pageMs + (earlier ? span : -span));
    refresh();
}

long TimelineWindow::selectedRow() const { return m_hosts->currentData().toInt(); }

void TimelineWindow::fillHostBox(const std::vector<TimelineHost>& polled)
{
    if (polled != m_hostRows || m_hosts->count() != int(polled.size()) + 1) {
        m_hostRows = polled;
        m_hosts->clear();
        m_hosts->addItem(tr("Whole route"), -1);
        for (const TimelineHost& r : polled)
            m_hosts->addItem(rowLabel(r), int(r.key));
    }
    // The row asked for when it is there; else the whole route.
    const int index = m_hosts->findData(int(m_wantedRow));
    m_hosts->setCurrentIndex(index >= 0 ? index : 0);
}

void TimelineWindow::tick()
{
    if (m_source->layout() == m_layout && m_source->version() == m_recorded)
        return;  // no echo came in: the chart stays as it is
    // A recording's long range is rebuilt once in a while: a new probe moves a wide bucket
    // little, and reading a day of summaries costs more than a second's echoes.
    if (!m_source->live() && wallClockMs() - m_lastRebuildMs < std::clamp<int64_t>(data().bucketMs / 2, 1000, 60'000))
        return;
    refresh();
}

void TimelineWindow::refresh()
{
    const uint64_t layout = m_source->layout();
    if (layout != m_layout) {
        // Rows were removed (a new command cleared the list): the indexes are others now, and
        // the row shown before is gone.
        if (m_layout != ~uint64_t{0})
            m_wantedRow = -1;
        m_layout = layout;
        m_hostRows.clear();
    }
    m_recorded = m_source->version();
    m_lastRebuildMs = wallClockMs();

    // Buckets that stay where they are from one rebuild to the next: the range's end is the
    // next bucket boundary after now (after a recording's newest probe).
    const size_t count = m_chart->wantedBuckets();
    const int64_t now = wallClockMs();
    const auto range = currentRange();
    const int64_t span = rangeMs(range);
    const std::optional<std::pair<int64_t, int64_t>> kept = m_source->span();
    int64_t from = 0;
    if (span > 0) {
        const int64_t end = m_source->live() ? now : kept ? kept->second : now;
        const int64_t bucket = std::max<int64_t>(1, (span + int64_t(count) - 1) / int64_t(count));
        // A recording paged back moves by whole ranges.
        m_toMs = (end / bucket + 1) * bucket - (m_source->live() ? 0 : m_pageMs);
        from = m_toMs - bucket * int64_t(count);
    } else {
        // All: from the oldest echo kept to the newest, not to now, so that a poll stopped long
        // ago is not squeezed to the left. The buckets start on a multiple of their width with
        // room for the last echo.
        const int64_t oldest = kept ? kept->first : now;
        const int64_t newest = kept ? std::max(kept->second, oldest) : oldest;
        const int64_t wanted = std::max<int64_t>(newest - oldest + 1, 1000);
        const int64_t steps = std::max<int64_t>(int64_t(count) - 1, 1);
        const int64_t bucket = std::max<int64_t>(1, (wanted + steps - 1) / steps);
        from = oldest / bucket * bucket - (oldest % bucket < 0 ? bucket : 0);
        m_toMs = from + bucket * int64_t(count);
    }
    fillHostBox(m_source->hosts(from, m_toMs));
    m_chart->setData(m_source->build(from, m_toMs, count, selectedRow()));
    if (!m_source->live()) {
        m_earlier->setEnabled(span > 0 && kept && from > kept->first);
        m_later->setEnabled(span > 0 && m_pageMs > 0);
        const std::string error = m_source->error();
        m_chart->setEmptyText(error.empty() ? tr("No probes in this range.") : QString::fromStdString(error));
        // A recording's range may lie days back: its dates above the chart.
        const QString format = QStringLiteral("ddd yyyy-MM-dd HH:mm");
        m_rangeText->setText(tr("%1 to %2").arg(QLocale().toString(QDateTime::fromMSecsSinceEpoch(from), format),
                                                QLocale().toString(QDateTime::fromMSecsSinceEpoch(m_toMs), format)));
    }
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
    // A recording names its target too.
    const QString target = QString::fromStdString(m_source->target());
    //: The saved chart's caption for a recording's whole route: the target
    const QString host = target.isEmpty() ? m_hosts->currentText()
                         : selectedRow() < 0 ? tr("the route to %1").arg(target)
                                             //: The saved chart's caption for one host of a recording: the host, the target
                                             : tr("%1 on the route to %2").arg(m_hosts->currentText(), target);
    //: The saved chart's caption: the host, the range's start, its end, the offset from UTC
    return tr("Round-trip times of %1, %2 to %3 (%4)")
        .arg(host, from.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), toText, utc);
}

bool TimelineWindow::savePng(const QString& path) const
{
    return m_chart->renderForSaving(m_chart->size(), pngCaption()).save(path, "PNG");
}

bool TimelineWindow::exportCsv(const QString& path) const
{
    const std::string text = m_source->csv(data().fromMs, data().toMs, selectedRow());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.data(), qint64(text.size()));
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
