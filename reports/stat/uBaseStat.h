#pragma once

#include "core/uBase.h"
#include "reports/stat/StatChart.h"
#include "reports/stat/StatRun.h"

#include <QList>

#include <memory>

class QButtonGroup;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class TfrmDM;

// The chart windows' base: the chart above, below it the derived window's inputs, the radio
// group of the figure to chart and the buttons. A derived window sets ChartTitle, SeriesCount
// and ChartKind and its inputs in its constructor, then calls FormCreate(); "确定" runs its
// statistic and draws the first points. The chart can be printed and saved as a picture.
class TfrmBaseStat : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseStat(QWidget *owner = nullptr);
    ~TfrmBaseStat() override;

    void bitYesClick();
    void bitPrintClick();
    void bitSaveClick();
    void bitCloseClick();

    stat::StatChartView *chartView() const { return chtStatDisp; }
    const QList<TArrayStatData> &chartData() const { return m_data; }
    int statType() const;
    stat::StatRun &statRun() const { return m_run->statRun(); }

protected:
    // The base creation: sizes the chart data, creates the series and sets the title.
    void FormCreate();
    // The window's statistic over its inputs as they are now (procs/StatProcs.h), for a worker to run.
    virtual stat::StatRun::Work statistic() const = 0;
    virtual QString noDataMessage() const { return QStringLiteral("没有该时间段信息！"); }
    // The figure a point shows for the chosen radio item.
    virtual stat::Figure figure() const { return stat::Figure(statType()); }
    static TfrmDM &dm();

    QString ChartTitle;
    int SeriesCount = 1;
    int ChartKind = 0; // 0 bars, 1 line

    stat::StatChartView *chtStatDisp = nullptr;
    QHBoxLayout *inputRow = nullptr; // derived windows add their inputs here
    QGroupBox *rgStatType = nullptr;
    QButtonGroup *m_statTypes = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitPrint = nullptr;
    QPushButton *bitSave = nullptr;
    QPushButton *bitClose = nullptr;

    void setStatTypeItems(const QStringList &items);

    // Closing while the statistic runs cancels it first; the window closes once the run has returned.
    void done(int result) override;

private:
    QList<TArrayStatData> m_data;
    std::unique_ptr<stat::WindowRun> m_run;
};
