#pragma once

#include "data/dm/uDM.h"
#include "reports/engine/Printing.h"

#include <QChartView>
#include <QList>
#include <QString>

#include <array>
#include <functional>

// One point of a chart: its value and its label.
struct TStatData
{
    double Value = 0;
    QString Label;
};
// The points of one series, in drawing order (a chart shows at most StatPoints of them).
using TArrayStatData = QList<TStatData>;

namespace stat {

constexpr int StatPoints = 5;

// Which figure a sales chart shows (the items of rgStatType): quantity, sales amount, profit.
enum class Figure { Count = 0, Money = 1, Profit = 2 };

// The points of a chart from the statistic's rows: the first StatPoints of the `found` rows,
// each labelled with its name and valued by the figure (money as its exact amount in yuan).
TArrayStatData statPoints(const std::array<StatRow, 10> &rows, int found, Figure figure);

// The chart view of the statistics windows. Its `text` property reads back what the series
// draws ("label value" per point, joined by " | "), for the scripted user and the tests.
class StatChartView final : public QChartView
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    explicit StatChartView(QWidget *parent = nullptr);

    // Creates `seriesCount` series of the kind (0 bars, 1 line) and sets the title.
    void setUp(const QString &title, int seriesCount, int kind);
    // Clears each series and adds its points in order, each with its label.
    void draw(const QList<TArrayStatData> &series);
    // The points drawn by series i, read back from the chart.
    TArrayStatData drawn(int series = 0) const;
    QString text() const;
    int kind() const { return m_kind; }

private:
    int m_kind = 0;
    int m_seriesCount = 0;
};

// Printing and saving a chart: a landscape page with the chart drawn to the page's width, and
// a PNG picture of it.
printing::Job chartJob(StatChartView *view, const QString &name);
// Saves the picture; false with the reason in *error when it could not be written.
bool saveChartPng(StatChartView *view, const QString &path, QString *error = nullptr);
// Where the picture goes. Unset, the user picks the file, unless TW_EXPORT_DIR names a folder or
// printing is redirected to one (the scripted-user harness): then the suggested name there.
using PngPathHook = std::function<QString(QWidget *parent, const QString &suggestedName)>;
void setPngPathHook(PngPathHook hook);
QString pngPath(QWidget *parent, const QString &suggestedName);

} // namespace stat
