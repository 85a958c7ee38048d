/*
 * Paints the two pictures of the axis check. TAxisTracePlot places its segments side by side, each
 * with a width in proportion to its time span. It maps values from the logical range onto height,
 * hatches the dead-zone bands, draws the values that are not spikes as a low-to-high line per
 * pixel column, and rings the spikes. TValueHistogram sorts values into at most MaxBins
 * equal-width bins and draws bars scaled to the fullest bin, labelled with the first and last
 * value covered.
 */
#include "ui/AxisCheckPlots.h"

#include <QPainter>
#include <algorithm>

namespace qzr {

namespace {

const QColor SpikeColour(0xE0, 0x30, 0x30);
constexpr int LabelWidth = 40;
constexpr int LabelHeight = 16;

QString Seconds(int64_t ms) { return QString::number(double(ms) / 1000.0, 'f', 1) + QString::fromUtf8(" с"); }

} // namespace

TAxisTracePlot::TAxisTracePlot(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TAxisTracePlot::SetAxis(int64_t logicalMin, int64_t logicalMax, std::vector<TAxisPositionBar::TZone> zones) {
    logicalMin_ = logicalMin;
    // The maximum is forced above the minimum so YOf never divides by zero: min = max = 0 becomes
    // 0..1.
    logicalMax_ = std::max(logicalMax, logicalMin + 1);
    zones_ = std::move(zones);
    update();
}

void TAxisTracePlot::SetSegments(std::vector<TSegment> segments) {
    segments_ = std::move(segments);
    update();
}

size_t TAxisTracePlot::SpikesMarked() const {
    size_t marked = 0;
    // Counts every flag set in each segment, including flags past the end of its values, which
    // DrawSegment does not ring.
    for (const TSegment& segment : segments_) marked += size_t(std::count(segment.spikes.begin(), segment.spikes.end(), true));
    return marked;
}

double TAxisTracePlot::YOf(int64_t value, const QRect& area) const {
    const double fraction = double(value - logicalMin_) / double(logicalMax_ - logicalMin_);
    // The minimum lands on the bottom pixel row and the maximum on the top one, height - 1 rows
    // higher. Values outside the range fall outside the area.
    return area.bottom() - fraction * (area.height() - 1);
}

void TAxisTracePlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const QRect area = rect().adjusted(LabelWidth, 2, -2, -LabelHeight);
    painter.fillRect(area, colours.color(QPalette::Base));
    for (const TAxisPositionBar::TZone& zone : zones_) {
        // zone.from and zone.to are fractions of the height measured up from the bottom, on the
        // same scale as YOf.
        const QRectF band(area.left(), area.bottom() - zone.to * (area.height() - 1), area.width(),
                          (zone.to - zone.from) * (area.height() - 1));
        painter.fillRect(band, QBrush(colours.color(QPalette::Mid), Qt::BDiagPattern));
    }
    painter.setPen(colours.color(QPalette::WindowText));
    painter.drawText(QRect(0, area.top(), LabelWidth - 4, LabelHeight), Qt::AlignRight | Qt::AlignTop,
                     QString::number(logicalMax_));
    painter.drawText(QRect(0, area.bottom() - LabelHeight, LabelWidth - 4, LabelHeight), Qt::AlignRight | Qt::AlignBottom,
                     QString::number(logicalMin_));
    int64_t total = 0;
    for (const TSegment& segment : segments_)
        total += segment.timeMs.empty() ? 0 : std::max<int64_t>(1, segment.timeMs.back() - segment.timeMs.front());
    int left = area.left();
    for (size_t i = 0; i < segments_.size(); ++i) {
        const TSegment& segment = segments_[i];
        const int64_t span = segment.timeMs.empty() ? 0 : std::max<int64_t>(1, segment.timeMs.back() - segment.timeMs.front());
        // The last segment takes whatever pixels remain, so rounding leaves no gap at the right
        // edge.
        const int width = i + 1 == segments_.size() ? area.right() + 1 - left
                                                    : int(double(area.width()) * double(span) / double(std::max<int64_t>(total, 1)));
        const QRect part(left, area.top(), width, area.height());
        DrawSegment(painter, segment, part);
        // A dashed line marks each boundary between segments, but not the left edge of the first.
        if (i > 0) {
            painter.setPen(QPen(colours.color(QPalette::WindowText), 1, Qt::DashLine));
            painter.drawLine(part.topLeft(), part.bottomLeft());
        }
        left += width;
    }
    painter.setPen(colours.color(QPalette::Mid));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

// Dense recordings are drawn a pixel column at a time, from the lowest to the highest value
// that falls into it, so a long recording costs no more than a short one.
void TAxisTracePlot::DrawSegment(QPainter& painter, const TSegment& segment, const QRect& area) const {
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::WindowText));
    painter.drawText(area.adjusted(4, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop, segment.label);
    if (segment.timeMs.empty()) return;
    const int64_t start = segment.timeMs.front();
    // A span of at least 1 keeps a single-row segment from dividing by zero. xOf puts the first
    // time at the left edge and the last at the right.
    const int64_t span = std::max<int64_t>(1, segment.timeMs.back() - start);
    painter.drawText(QRect(area.left(), area.bottom() + 1, area.width(), LabelHeight), Qt::AlignRight | Qt::AlignTop,
                     Seconds(span));
    const auto xOf = [&](size_t row) {
        return area.left() + int(double(segment.timeMs[row] - start) / double(span) * (area.width() - 1));
    };
    QPolygonF line;
    int column = -1;
    double low = 0, high = 0;
    // For each column, flush adds the top (the smallest y) and then the bottom. The polyline
    // therefore zigzags through the full range a column covers, or passes one point when the
    // column holds a single value.
    const auto flush = [&] {
        if (column < 0) return;
        line << QPointF(column, high);
        if (low != high) line << QPointF(column, low);
    };
    for (size_t row = 0; row < segment.values.size(); ++row) {
        // Spike rows are skipped so the line joins their neighbours. The spikes are ringed
        // afterwards.
        if (row < segment.spikes.size() && segment.spikes[row]) continue;
        const int x = xOf(row);
        const double y = YOf(segment.values[row], area);
        if (x != column) {
            flush();
            column = x;
            low = high = y;
        } else {
            // y grows downward, so the largest y is the lowest value.
            low = std::max(low, y);
            high = std::min(high, y);
        }
    }
    flush();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colours.color(QPalette::Highlight), 1.5));
    painter.drawPolyline(line);
    painter.setPen(QPen(SpikeColour, 1.5));
    painter.setBrush(Qt::NoBrush);
    for (size_t row = 0; row < segment.spikes.size() && row < segment.values.size(); ++row)
        if (segment.spikes[row]) painter.drawEllipse(QPointF(xOf(row), YOf(segment.values[row], area)), 3.5, 3.5);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

TValueHistogram::TValueHistogram(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

void TValueHistogram::SetValues(const std::vector<int64_t>& values) {
    counts_.clear();
    if (!values.empty()) {
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        // spread counts the integers covered: low 10 and high 19 give 10. binWidth is spread /
        // MaxBins rounded up, at least 1. The bin count is spread / binWidth rounded up, so it
        // never exceeds MaxBins. Empty input leaves no bins.
        const int64_t spread = *high - *low + 1;
        binWidth_ = std::max<int64_t>(1, (spread + MaxBins - 1) / MaxBins);
        first_ = *low;
        counts_.assign(size_t((spread + binWidth_ - 1) / binWidth_), 0);
        for (int64_t value : values) ++counts_[size_t((value - first_) / binWidth_)];
    }
    update();
}

void TValueHistogram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    const QRect area = rect().adjusted(2, LabelHeight, -2, -LabelHeight);
    painter.fillRect(area, colours.color(QPalette::Base));
    painter.setPen(colours.color(QPalette::WindowText));
    painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8("Значения в покое"));
    if (!counts_.empty()) {
        const int most = *std::max_element(counts_.begin(), counts_.end());
        // Bars share the width evenly, and each loses one pixel on either side but stays at least
        // 1 px wide.
        const double barWidth = double(area.width()) / double(counts_.size());
        for (size_t i = 0; i < counts_.size(); ++i) {
            const double height = double(counts_[i]) / double(std::max(most, 1)) * (area.height() - 2);
            const QRectF bar(area.left() + i * barWidth + 1, area.bottom() - height, std::max(1.0, barWidth - 2), height);
            painter.fillRect(bar, colours.color(QPalette::Highlight));
        }
        // last is the top value of the final bin, which can lie above the highest value when bins
        // are wider than 1.
        const int64_t last = first_ + int64_t(counts_.size()) * binWidth_ - 1;
        const QRect labels(area.left(), area.bottom() + 1, area.width(), LabelHeight);
        painter.drawText(labels, Qt::AlignLeft | Qt::AlignTop, QString::number(first_));
        painter.drawText(labels, Qt::AlignRight | Qt::AlignTop, QString::number(last));
    }
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

} // namespace qzr
