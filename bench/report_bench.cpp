#include "reports/engine/Fonts.h"
#include "reports/engine/Printing.h"
#include "reports/rep/Reports.h"

#include "core/Money.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

// A sale-line list of 10,000 rows (about 230 A4 pages) laid out and written to PDF, against a
// floor: the same rows drawn as plain text lines with QPdfWriter, in the same font, on as many
// pages. Prints the medians of a few runs and the ratio.
//   bench_report [rows] [runs]

namespace {

// The floor: every row's fields at fixed columns, 9 point 宋体, the same number of rows a page.
void writePlainPdf(const reports::DataSet &data, int rowsPerPage, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("宋体"), 9));
    const int pitch = writer.resolution() / 6;
    const int column = writer.resolution();
    for (int r = 0; r < data.rowCount(); ++r) {
        const int onPage = r % rowsPerPage;
        if (r > 0 && onPage == 0)
            writer.newPage();
        for (int c = 0; c < int(data.columns().size()); ++c)
            painter.drawText(QPointF(c * column, (onPage + 1) * pitch), data.value(r, c).toString());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    reports::installFontSubstitutes();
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
    std::vector<double> plainMs;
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

        const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
        timer.restart();
        writePlainPdf(data, (rows + pages - 1) / std::max(1, pages), plain);
        plainMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("report of %d rows: %d pages, PDF %.1f MiB\n", rows, pages, bytes / 1048576.0);
    std::printf("layout only:             median %.0f ms over %d runs\n", median(layoutMs), runs);
    std::printf("to PDF (total):          median %.0f ms over %d runs (text rendition %s)\n", median(totalMs), runs,
                printing::keepsText() ? "made" : "not made");
    std::printf("plain QPdfWriter floor:  median %.0f ms over %d runs\n", median(plainMs), runs);
    std::printf("report / floor:          %.2f\n", median(totalMs) / median(plainMs));
    return 0;
}
