// The timeline's chart, painted: round-trip time over time per lane (the band from fastest to
// slowest answer, the average as a line, every lost echo as a red mark), one lane for a host or
// every polled row one above the other in route order. Paints only when it is given new data or
// a new size; hovering shows the time and the figures under the pointer.
#pragma once

#include "results/Timeline.h"

#include <QPixmap>
#include <QWidget>

namespace tarvelin {

class TimelineChart final : public QWidget {
    Q_OBJECT

public:
    explicit TimelineChart(QWidget* parent = nullptr);

    void setData(TimelineData data);
    const TimelineData& data() const { return m_data; }
    // What the chart says while it has no lane; empty: that no host is polled yet.
    void setEmptyText(const QString& text);

    // The buckets the chart wants for its width: one every two pixels of the plot.
    size_t wantedBuckets() const;
    // What hovering at pos (widget coordinates) shows; empty outside the plot or where the
    // bucket under it has no echo.
    QString hoverText(const QPoint& pos) const;
    // The chart drawn into an image of the given size (also what Save as PNG writes).
    QImage render(const QSize& size) const;
    // What Save PNG writes: caption (the host and the time range) above the chart of chartSize,
    // the legend below it, so the picture tells what it shows on its own.
    QImage renderForSaving(const QSize& chartSize, const QString& caption) const;

    QSize sizeHint() const override { return {720, 360}; }

signals:
    // The width changed so that another bucket count would fit (the window builds new data).
    void bucketsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect plotRect(const QSize& size) const;
    void paintChart(QPainter& p, const QSize& size) const;

    TimelineData m_data;
    QString m_emptyText;
    QPixmap m_cache;          // the chart as last painted; hovering does not repaint it
    bool m_cacheValid = false;
    size_t m_lastWanted = 0;
};

}  // namespace tarvelin
