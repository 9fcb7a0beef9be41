#include "reports/stat/StatChart.h"

#include "core/FileDialogs.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDir>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QStandardPaths>
#include <QValueAxis>

namespace stat {

namespace {

PngPathHook g_pngPathHook;

QString valueText(double v)
{
    return QString::number(v, 'g', 15);
}

} // namespace

TArrayStatData statPoints(const std::array<StatRow, 10> &rows, int found, Figure figure)
{
    TArrayStatData points;
    const int n = std::clamp(found, 0, StatPoints);
    for (int i = 0; i < n; ++i) {
        const StatRow &r = rows.at(size_t(i));
        TStatData p;
        p.Label = r.Name;
        switch (figure) {
        case Figure::Count:
            p.Value = r.Count;
            break;
        case Figure::Money:
            p.Value = r.Money.toDisplayDouble();
            break;
        case Figure::Profit:
            p.Value = r.CostMoney.toDisplayDouble();
            break;
        }
        points << p;
    }
    return points;
}

StatChartView::StatChartView(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    chart()->setBackgroundRoundness(0);
    chart()->legend()->setVisible(false);
}

void StatChartView::setUp(const QString &title, int seriesCount, int kind)
{
    m_kind = kind;
    m_seriesCount = seriesCount;
    QChart *c = chart();
    c->removeAllSeries();
    for (QAbstractAxis *axis : c->axes())
        c->removeAxis(axis);
    auto *axisX = new QBarCategoryAxis(c);
    auto *axisY = new QValueAxis(c);
    axisY->setLabelFormat(QStringLiteral("%.2f"));
    c->addAxis(axisX, Qt::AlignBottom);
    c->addAxis(axisY, Qt::AlignLeft);
    for (int i = 0; i < seriesCount; ++i) {
        QAbstractSeries *series = nullptr;
        if (kind == 0) {
            auto *bars = new QBarSeries(c);
            bars->setLabelsVisible(true);
            bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
            series = bars;
        } else {
            auto *line = new QLineSeries(c);
            line->setPointsVisible(true);
            line->setPointLabelsVisible(true);
            line->setPointLabelsFormat(QStringLiteral("@yPoint"));
            series = line;
        }
        c->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    }
    c->setTitle(title);
}

void StatChartView::draw(const QList<TArrayStatData> &data)
{
    QChart *c = chart();
    const QList<QAbstractSeries *> all = c->series();
    QStringList labels;
    double high = 0;
    double low = 0;
    for (int i = 0; i < all.size() && i < data.size(); ++i) {
        const TArrayStatData &points = data.at(i);
        if (auto *bars = qobject_cast<QBarSeries *>(all.at(i))) {
            bars->clear();
            auto *set = new QBarSet(c->title());
            for (const TStatData &p : points)
                *set << p.Value;
            bars->append(set);
        } else if (auto *line = qobject_cast<QLineSeries *>(all.at(i))) {
            line->clear();
            for (int k = 0; k < points.size(); ++k)
                line->append(k, points.at(k).Value);
        }
        for (int k = 0; k < points.size(); ++k) {
            if (i == 0)
                labels << points.at(k).Label;
            high = std::max(high, points.at(k).Value);
            low = std::min(low, points.at(k).Value);
        }
    }
    for (QAbstractAxis *axis : c->axes(Qt::Horizontal))
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
            categories->setCategories(labels);
    for (QAbstractAxis *axis : c->axes(Qt::Vertical))
        axis->setRange(low, high > low ? high * 1.15 : low + 1);
}

TArrayStatData StatChartView::drawn(int series) const
{
    TArrayStatData out;
    const QList<QAbstractSeries *> all = chart()->series();
    if (series < 0 || series >= all.size())
        return out;
    QStringList labels;
    for (QAbstractAxis *axis : chart()->axes(Qt::Horizontal))
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
            labels = categories->categories();
    if (auto *bars = qobject_cast<QBarSeries *>(all.at(series))) {
        if (!bars->barSets().isEmpty()) {
            const QBarSet *set = bars->barSets().first();
            for (int k = 0; k < set->count(); ++k)
                out << TStatData{set->at(k), labels.value(k)};
        }
    } else if (auto *line = qobject_cast<QLineSeries *>(all.at(series))) {
        const QList<QPointF> points = line->points();
        for (const QPointF &p : points)
            out << TStatData{p.y(), labels.value(int(p.x()))};
    }
    return out;
}

QString StatChartView::text() const
{
    QStringList parts;
    for (const TStatData &p : drawn(0))
        parts << p.Label + u' ' + valueText(p.Value);
    return parts.join(QStringLiteral(" | "));
}

printing::Job chartJob(StatChartView *view, const QString &name)
{
    printing::Job job;
    job.name = name;
    job.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                             QPageLayout::Millimeter);
    job.render = [view](printing::PrintTarget &target) {
        QPainter &painter = target.painter();
        const QRect page = target.pageRect();
        // The chart is drawn as a vector picture at the page's width, keeping its proportions.
        QChart *chart = view->chart();
        QSizeF size = chart->size();
        if (size.width() < 100 || size.height() < 60)
            size = QSizeF(800, 500);
        const double scale = std::min(page.width() / size.width(), page.height() / size.height());
        const QRectF area(page.left(), page.top(), size.width() * scale, size.height() * scale);
        view->scene()->render(&painter, area, QRectF(chart->pos(), size));
    };
    return job;
}

bool saveChartPng(StatChartView *view, const QString &path, QString *error)
{
    const QImage image = view->grab().toImage();
    if (image.isNull() || !image.save(path, "PNG")) {
        if (error)
            *error = QStringLiteral("无法写入文件 ") + QDir::toNativeSeparators(path);
        return false;
    }
    return true;
}

void setPngPathHook(PngPathHook hook)
{
    g_pngPathHook = std::move(hook);
}

QString pngPath(QWidget *parent, const QString &suggestedName)
{
    if (g_pngPathHook)
        return g_pngPathHook(parent, suggestedName);
    QString headless = qEnvironmentVariable("TW_EXPORT_DIR");
    if (headless.isEmpty())
        headless = printing::redirectDir();
    if (!headless.isEmpty())
        return QDir(headless).filePath(suggestedName);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QString path = fileDialogs::getSaveFileName(parent, QStringLiteral("保存图片"), QDir(folder).filePath(suggestedName),
                                                 QStringLiteral("PNG 图片 (*.png)"));
    if (!path.isEmpty() && !path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    return path;
}

} // namespace stat
