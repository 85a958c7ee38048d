#pragma once
// The axis check's pictures, drawn with QPainter: an axis's values over time, with the
// configured dead zones shaded and the spikes marked, and a histogram of its values at rest.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "ui/controls/AxisPositionBar.h"

namespace qzr {

class TAxisTracePlot : public QWidget {
public:
    struct TSegment {
        QString label;                 // "Покой", "Полный ход"
        std::vector<int64_t> timeMs;
        std::vector<int64_t> values;
        std::vector<bool> spikes;      // beside values
    };

    explicit TAxisTracePlot(QWidget* parent = nullptr);
    // zones: fractions of the logical range, as the axis dialog's bar takes them.
    void SetAxis(int64_t logicalMin, int64_t logicalMax, std::vector<TAxisPositionBar::TZone> zones);
    // Drawn side by side, each as wide as its share of the time.
    void SetSegments(std::vector<TSegment> segments);
    size_t SpikesMarked() const;

    QSize sizeHint() const override { return {420, 170}; }
    QSize minimumSizeHint() const override { return {200, 110}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawSegment(QPainter& painter, const TSegment& segment, const QRect& area) const;
    double YOf(int64_t value, const QRect& area) const;

    int64_t logicalMin_ = 0;
    int64_t logicalMax_ = 1;
    std::vector<TAxisPositionBar::TZone> zones_;
    std::vector<TSegment> segments_;
};

class TValueHistogram : public QWidget {
public:
    explicit TValueHistogram(QWidget* parent = nullptr);
    // The values kept at rest; bars of one value each while they span few values.
    void SetValues(const std::vector<int64_t>& values);
    const std::vector<int>& Counts() const { return counts_; }

    QSize sizeHint() const override { return {200, 170}; }
    QSize minimumSizeHint() const override { return {140, 110}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int MaxBins = 40;
    int64_t first_ = 0;      // the lowest value of the first bin
    int64_t binWidth_ = 1;
    std::vector<int> counts_;
};

} // namespace qzr
