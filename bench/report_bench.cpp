#include "reports/engine/Printing.h"
#include "reports/rep/Reports.h"

#include "core/Money.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

// A sale-line list of 10,000 rows (about 230 A4 pages) laid out and written to PDF, including
// the second rendering that gives the text rendition. Prints the median of a few runs.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    reports::DataSet data({QStringLiteral("XSNO"), QStringLiteral("SPNO"), QStringLiteral("SPNAME"),
                           QStringLiteral("SPDJ"), QStringLiteral("SPSL"), QStringLiteral("ZJE"),
                           QStringLiteral("XSDATE")});
    data.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        const qlonglong price = 10000 + (i % 977) * 137;
        const double quantity = 1 + i % 7 * 0.5;
        data.addRow({QStringLiteral("X20261215001%1").arg(i % 1000, 3, 10, QLatin1Char('0')),
                     QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')), QStringLiteral("商品名称规格%1号").arg(i % 500),
                     price, quantity, Money::fromRaw(price).times(quantity).toDb(), QStringLiteral("2026-12-15")});
    }

    QTemporaryDir dir;
    std::vector<double> layoutMs;
    std::vector<double> totalMs;
    int pages = 0;
    qint64 bytes = 0;
    for (int run = 0; run < runs; ++run) {
        TfrmRepXSMX report(nullptr);
        report.setRows(data);
        QElapsedTimer timer;
        timer.start();
        pages = report.build().pageCount();
        layoutMs.push_back(timer.nsecsElapsed() / 1e6);
        const QString path = dir.filePath(QStringLiteral("bench.pdf"));
        timer.restart();
        report.printToPdf(path);
        totalMs.push_back(timer.nsecsElapsed() / 1e6);
        bytes = QFileInfo(path).size();
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("report of %d rows: %d pages, PDF %.1f MiB\n", rows, pages, bytes / 1048576.0);
    std::printf("layout only:             median %.0f ms over %d runs\n", median(layoutMs), runs);
    std::printf("to PDF with text (total): median %.0f ms over %d runs\n", median(totalMs), runs);
    return 0;
}
