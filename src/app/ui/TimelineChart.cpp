// The painted timeline chart.
#include "app/ui/TimelineChart.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <functional>
#include <array>
#include <cmath>

namespace tarvelin {

namespace {

// Sets how many buckets wantedBuckets() asks for: a plot 600 pixels wide wants 300.
constexpr int kPixelsPerBucket = 2;
// A line bridges empty buckets up to this many, or up to this long: wide old summaries and
// slow passes (lost echoes wait for their time-out) leave gaps that are no pause in polling.
constexpr size_t kLongestLineGap = 5;
constexpr int64_t kLongestLineGapMs = 5000;

// The smallest of 1, 2, 5 times a power of ten at or above v.
double niceCeiling(double v)
{
    // Zero and negative values have no usable logarithm. The result is therefore at least 1, so it
    // can be divided by.
    if (v <= 1)
        return 1;
    // For 230 the power is 100; 100 and 200 are too small, so the result is 500.
    const double power = std::pow(10.0, std::floor(std::log10(v)));
    for (double step : {1.0, 2.0, 5.0, 10.0})
        if (step * power >= v)
            return step * power;
    // Reached only if rounding in the logarithm left the power a step too low.
    return 10 * power;
}

// Seconds between time labels: the first step that leaves room for a label.
int64_t timeStepMs(int64_t rangeMs, int plotWidth, int labelWidth)
{
    static constexpr std::array<int64_t, 16> steps = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800,
                                                       3600, 7200, 21600, 86400};
    // Each label gets one and a half times its width. With 60 pixel labels a 600 pixel plot takes
    // 6, so a range of ten minutes skips the one minute step (10 labels) and gets two minutes (5).
    const int most = std::max(1, plotWidth / std::max(labelWidth * 3 / 2, 1));
    for (int64_t s : steps)
        if (rangeMs / (s * 1000) <= most)
            return s * 1000;
    // For ranges too long for any step, labels stay a day apart however close that brings them.
    return steps.back() * 1000;
}

QString clockText(int64_t ms, bool seconds)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

QString laneLabel(const TimelineLane& lane)
{
    const QString address = QString::fromStdString(lane.address);
    return lane.hop > 0 ? QStringLiteral("%1  %2").arg(lane.hop).arg(address) : address;
}

// One decimal only between 0 and 10, where it matters: 4.2 stays "4.2 ms", 12.6 becomes "13 ms",
// and zero is "0 ms".
QString msText(double ms) { return QStringLiteral("%1 ms").arg(ms, 0, 'f', ms > 0 && ms < 10 ? 1 : 0); }

// Partly transparent: paintChart() mixes it with the base colour beforehand, while the saved
// legend blends it while painting over the same base.
const QColor kBand(100, 149, 237, 110);  // fastest to slowest answer
const QColor kLine(25, 85, 200);         // the average
const QColor kLoss(220, 30, 30);         // lost echoes

}  // namespace

TimelineChart::TimelineChart(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events come only while a button is held, and the hover text would not
    // appear.
    setMouseTracking(true);
    // Qt does not erase the background first, so paintEvent() has to cover the whole widget;
    // paintChart() fills its full size for that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 160);
    setAccessibleName(tr("Timeline chart"));
}

void TimelineChart::setData(TimelineData data)
{
    m_data = std::move(data);
    m_cacheValid = false;
    update();
}

size_t TimelineChart::wantedBuckets() const
{
    return static_cast<size_t>(std::max(1, plotRect(size()).width() / kPixelsPerBucket));
}

// Painting, hover lookup and the bucket count all take the plot's place from here, so they agree
// on which pixel is which bucket. The left margin depends on the number of lanes: hop and address
// for a route, a round-trip time for one host. Width and height never drop below 1, which keeps
// later divisions valid.
QRect TimelineChart::plotRect(const QSize& size) const
{
    const QFontMetrics fm(font());
    const bool route = m_data.lanes.size() > 1;
    const int left = route ? fm.horizontalAdvance(QStringLiteral("255  255.255.255.255")) + 10
                           : fm.horizontalAdvance(QStringLiteral("99999 ms")) + 10;
    const int bottom = fm.height() + 8;
    return QRect(left, 6, std::max(1, size.width() - left - 12), std::max(1, size.height() - 6 - bottom));
}

// Draws the chart from the painter's origin at the given size, for the widget, render() and the
// saved picture alike. Later layers cover earlier ones: time grid, then in each lane the loss
// marks, the answer band and the average line.
void TimelineChart::paintChart(QPainter& p, const QSize& size) const
{
    const QPalette& pal = palette();
    p.fillRect(QRect(QPoint(0, 0), size), pal.base());
    const QRect plot = plotRect(size);
    const QFontMetrics fm(font());
    p.setPen(pal.color(QPalette::Text));

    if (m_data.lanes.empty()) {
        p.drawText(plot, Qt::AlignCenter, tr("No polled host yet: poll the list to fill the timeline."));
        return;
    }

    const int64_t range = m_data.toMs - m_data.fromMs;
    const double xScale = double(plot.width()) / double(std::max<int64_t>(range, 1));
    const auto xOf = [&](int64_t t) { return plot.left() + int(std::floor(double(t - m_data.fromMs) * xScale)); };

    // Time grid and labels under the plot.
    const int64_t step = timeStepMs(range, plot.width(), fm.horizontalAdvance(QStringLiteral("00:00:00")));
    const QColor grid = pal.color(QPalette::Mid);
    // Grid lines stand on multiples of the step, not at distances from the left edge, so they keep
    // their times as the range moves. From 12000 with a step of 5000 the first is 15000; a
    // multiple exactly on the left edge is left out.
    for (int64_t t = (m_data.fromMs / step + 1) * step; t < m_data.toMs; t += step) {
        const int x = xOf(t);
        p.setPen(grid);
        p.drawLine(x, plot.top(), x, plot.bottom());
        p.setPen(pal.color(QPalette::Text));
        const QString label = clockText(t, step < 60000);
        const int w = fm.horizontalAdvance(label);
        // A label reaching left of the plot would run into the lane scale or the lowest
        // round-trip label, one past the right edge would be cut: the grid line stays alone.
        if (x - w / 2 < plot.left() || x + w / 2 + (w % 2) > size.width())
            continue;
        p.drawText(QRect(x - w / 2, plot.bottom() + 4, w, fm.height()), Qt::AlignCenter, label);
    }

    // Opaque colours: a plain fill is several times cheaper than a blended one.
    const QColor base = pal.color(QPalette::Base);
    const auto over = [&](const QColor& c, double alpha) {
        return QColor::fromRgbF(float(c.redF() * alpha + base.redF() * (1 - alpha)),
                                float(c.greenF() * alpha + base.greenF() * (1 - alpha)),
                                float(c.blueF() * alpha + base.blueF() * (1 - alpha)));
    };
    const QColor band = over(kBand, kBand.alphaF());
    std::array<QColor, 8> lossShades;  // by the lost fraction, in eighths
    // The lightest shade is already about 39 percent red so that a small loss stays visible; the
    // last is the full colour.
    for (size_t k = 0; k < lossShades.size(); ++k)
        lossShades[k] = over(kLoss, 0.3 + 0.7 * double(k + 1) / double(lossShades.size()));

    // A tenth of headroom, then rounded up: a maximum of 90 gives 99 and a scale of 100, while 95
    // gives 104.5 and a scale of 200. All lanes share it, so their heights compare.
    const double scale = niceCeiling(double(std::max<uint32_t>(m_data.maxMs, 1)) * 1.1);
    const int lanes = int(m_data.lanes.size());
    const bool route = lanes > 1;
    const double laneHeight = double(plot.height()) / lanes;
    // The first lane's count sets the bucket width for every lane, so the lanes need equally many
    // buckets to line up.
    const size_t count = m_data.lanes.front().buckets.size();
    const double bucketPx = double(plot.width()) / double(std::max<size_t>(count, 1));
    // The larger of the two limits counts: buckets of 500 ms allow a distance of 10, buckets of
    // 2000 ms still allow 5.
    const size_t bridged = std::max(kLongestLineGap, size_t(kLongestLineGapMs / std::max<int64_t>(m_data.bucketMs, 1)));

    for (int l = 0; l < lanes; ++l) {
        const TimelineLane& lane = m_data.lanes[size_t(l)];
        // Both edges are rounded from the exact height, so lanes meet without gaps or drift: 100
        // pixels for three lanes start at 0, 33 and 67.
        const int top = plot.top() + int(std::lround(l * laneHeight));
        const int bottom = plot.top() + int(std::lround((l + 1) * laneHeight)) - 1;
        // In a route, two pixels stay free at the top so that a full-scale answer does not touch
        // the lane above.
        const int height = std::max(1, bottom - top - (route ? 2 : 0));
        const auto yOf = [&](double ms) { return bottom - int(std::lround(std::min(ms, scale) / scale * height)); };

        // Lane frame and labels: the route's lanes by hop and address, one host by its scale.
        p.setPen(grid);
        p.drawLine(plot.left(), bottom, plot.right(), bottom);
        p.setPen(pal.color(QPalette::Text));
        if (route) {
            const QRect labelRect(2, top, plot.left() - 8, bottom - top + 1);
            p.drawText(labelRect, Qt::AlignRight | Qt::AlignVCenter,
                       fm.elidedText(laneLabel(lane), Qt::ElideRight, labelRect.width()));
        } else {
            for (int k = 0; k <= 4; ++k) {
                const double ms = scale * k / 4;
                const int y = yOf(ms);
                p.setPen(grid);
                p.drawLine(plot.left(), y, plot.right(), y);
                p.setPen(pal.color(QPalette::Text));
                p.drawText(QRect(0, y - fm.height() / 2, plot.left() - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                           msText(ms));
            }
        }

        QPolygon line;
        size_t lastAnswered = 0;
        // Draws the points gathered so far and starts a new line. A lone point makes no polyline,
        // so it becomes a dot; otherwise an isolated answer would have no average mark.
        const auto flush = [&] {
            if (line.size() > 1) {
                p.setPen(QPen(kLine, route ? 1 : 2));  // a thin line is the fast one
                p.drawPolyline(line);
            } else if (line.size() == 1) {
                p.setPen(QPen(kLine, 3));
                p.drawPoint(line.front());
            }
            line.clear();
        };
        for (size_t i = 0; i < lane.buckets.size(); ++i) {
            const HistorySummary& b = lane.buckets[i];
            // Nothing was sent here, so it is left blank rather than shown as loss; it still
            // widens the distance to the last answer.
            if (b.sent == 0)
                continue;
            const int x0 = plot.left() + int(std::floor(double(i) * bucketPx));
            // At least one pixel wide, so that a bucket does not vanish when there are more
            // buckets than pixels.
            const int x1 = std::max(x0 + 1, plot.left() + int(std::floor(double(i + 1) * bucketPx)));
            if (b.lost > 0) {
                // One lost of four gives index 2, the third shade. All lost would give 8, one past
                // the end, hence the limit.
                const size_t shade = std::min(lossShades.size() - 1, size_t(b.lost) * lossShades.size() / b.sent);
                p.fillRect(QRect(x0, top + 1, x1 - x0, bottom - top - 1), lossShades[shade]);
            }
            if (b.answered() == 0)
                continue;
            // Both corners belong to the rectangle, so equal fastest and slowest times still paint
            // one row of pixels.
            p.fillRect(QRect(QPoint(x0, yOf(b.maxMs)), QPoint(x1 - 1, yOf(b.minMs))), band);
            // With a limit of 5, an answer in bucket 15 is joined to one in bucket 10, but one in
            // bucket 16 starts a new line.
            if (!line.isEmpty() && i - lastAnswered > bridged)
                flush();
            line << QPoint((x0 + x1) / 2, yOf(*b.averageMs()));
            lastAnswered = i;
        }
        // The last run has no gap after it to trigger its drawing.
        flush();
    }

    // The common scale of the route's lanes, and the plot's frame.
    p.setPen(pal.color(QPalette::Text));
    if (route)
        p.drawText(QRect(2, plot.bottom() + 4, plot.left() - 8, fm.height()), Qt::AlignRight,
                   //: Under the lanes of the whole route: the height of one lane
                   tr("lane = %1").arg(msText(scale)));
    p.setPen(grid);
    p.setBrush(Qt::NoBrush);
    // An outline drawn with a pen reaches one pixel past the rectangle's width and height, so both
    // are reduced to stay inside the plot.
    p.drawRect(plot.adjusted(0, 0, -1, -1));
}

QImage TimelineChart::render(const QSize& size) const
{
    // A new image holds undefined pixels; paintChart() fills all of it before drawing.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    paintChart(p, size);
    return image;
}

QImage TimelineChart::renderForSaving(const QSize& chartSize, const QString& caption) const
{
    const QFontMetrics fm(font());
    const int margin = 8;
    const int captionHeight = fm.height() + 2 * margin;
    const int legendHeight = fm.height() + 2 * margin;
    const QSize size(chartSize.width(), captionHeight + chartSize.height() + legendHeight);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const QPalette& pal = palette();
    image.fill(pal.color(QPalette::Base));
    QPainter p(&image);
    p.setFont(font());
    p.setPen(pal.color(QPalette::Text));
    p.drawText(QRect(margin, margin, size.width() - 2 * margin, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(caption, Qt::ElideRight, size.width() - 2 * margin));
    // paintChart() draws from the origin, so the origin moves below the caption, and afterwards
    // below the chart for the legend.
    p.translate(0, captionHeight);
    paintChart(p, chartSize);
    p.translate(0, chartSize.height());

    // The legend: what the band, the line and the red marks stand for.
    const int y = margin;
    const int box = fm.height();
    int x = plotRect(chartSize).left();
    // Places one swatch and its text at x and moves x on for the next entry. The pen is set again
    // after the swatch, which may have changed it.
    const auto entry = [&](const QString& text, const std::function<void(const QRect&)>& swatch) {
        const QRect r(x, y, box * 2, box);
        swatch(r);
        x += r.width() + 6;
        p.setPen(pal.color(QPalette::Text));
        p.drawText(QRect(x, y, fm.horizontalAdvance(text), box), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += fm.horizontalAdvance(text) + 3 * margin;
    };
    //: The saved chart's legend
    entry(tr("fastest to slowest answer"), [&](const QRect& r) { p.fillRect(r.adjusted(0, 2, 0, -2), kBand); });
    entry(tr("average"), [&](const QRect& r) {
        p.setPen(QPen(kLine, 2));
        p.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    });
    entry(tr("lost echoes"), [&](const QRect& r) { p.fillRect(r, kLoss); });
    return image;
}

void TimelineChart::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    // The pixmap is held in device pixels: a 400 by 200 widget at ratio 1.5 needs 600 by 300.
    // Comparing sizes thus also catches a changed ratio; otherwise a repaint only copies the
    // cache.
    if (!m_cacheValid || m_cache.size() != size() * ratio) {
        m_cache = QPixmap(size() * ratio);
        m_cache.setDevicePixelRatio(ratio);
        QPainter cp(&m_cache);
        paintChart(cp, size());
        m_cacheValid = true;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_cache);
}

void TimelineChart::resizeEvent(QResizeEvent*)
{
    m_cacheValid = false;
    // Two pixels make a bucket, so a plot going from 600 to 601 wide repaints without asking for
    // new data. The new count is stored before the signal goes out.
    if (wantedBuckets() != m_lastWanted) {
        m_lastWanted = wantedBuckets();
        emit bucketsChanged();
    }
}

// Finds the lane and bucket under the position and describes them; empty outside the plot and
// where nothing was sent.
QString TimelineChart::hoverText(const QPoint& pos) const
{
    const QRect plot = plotRect(size());
    if (m_data.lanes.empty() || !plot.contains(pos))
        return {};
    const int lanes = int(m_data.lanes.size());
    const int l = std::clamp((pos.y() - plot.top()) * lanes / std::max(plot.height(), 1), 0, lanes - 1);
    const TimelineLane& lane = m_data.lanes[size_t(l)];
    if (lane.buckets.empty())
        return {};
    // Pixel 150 of 600 with 300 buckets is bucket 75. The product is taken in 64 bits, and the
    // index is held to the last bucket.
    const size_t i = std::min(lane.buckets.size() - 1,
                              size_t((pos.x() - plot.left()) * int64_t(lane.buckets.size()) / std::max(plot.width(), 1)));
    const HistorySummary& b = lane.buckets[i];
    if (b.sent == 0)
        return {};
    QString text = clockText(b.startMs, true) + QStringLiteral("  ") + laneLabel(lane);
    // Without an answer there is no average, and only the loss is told.
    if (const auto average = b.averageMs()) {
        text += QStringLiteral("\n") + msText(*average);
        if (b.answered() > 1)
            //: Hover text: the fastest and the slowest answer
            text += tr(" (%1 to %2)").arg(msText(b.minMs), msText(b.maxMs));
    }
    if (b.lost > 0)
        text += QLatin1Char('\n') + tr("%1 of %2 lost").arg(b.lost).arg(b.sent);
    return text;
}

void TimelineChart::mouseMoveEvent(QMouseEvent* event)
{
    const QString text = hoverText(event->position().toPoint());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

// No more move events arrive once the pointer has left, so the text is hidden here.
void TimelineChart::leaveEvent(QEvent*) { QToolTip::hideText(); }

}  // namespace tarvelin
