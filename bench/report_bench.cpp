#include "reports/engine/Fonts.h"
#include "reports/engine/Paginator.h"
#include "reports/engine/Printing.h"
#include "reports/rep/Reports.h"

#include "core/Money.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

// A sale-line list of 10,000 rows (about 230 A4 pages) laid out and written to PDF, against two
// floors that write the report's own pages with plain QPdfWriter calls: the same texts, fonts,
// places and pages as the laid-out report (captions on every page, page numbers, title, totals).
//   plain floor:      one QFontMetricsF::horizontalAdvance per right-aligned or centred text, as
//                     plain Qt needs to place it; left-aligned texts drawn without measuring (no
//                     check that they fit their columns, which the report must make)
//   draw-only floor:  every text drawn at its box's left edge, nothing measured
// Runs alternate which side goes first. Prints the medians of a few runs and the ratios.
//   bench_report [rows] [runs]

namespace {

// CPU time of this thread in ms: on a shared machine it moves far less with the other load than
// the wall clock does. Everything measured runs on this thread.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall and CPU time of one call.
struct Timing
{
    std::vector<double> wall;
    std::vector<double> cpu;
    template <typename Fn> void time(Fn &&fn)
    {
        QElapsedTimer timer;
        const double cpu0 = cpuMs();
        timer.start();
        fn();
        wall.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back(cpuMs() - cpu0);
    }
};

// Writes the document's pages with plain QPainter calls; measures aligned texts when `align`.
void writePlainPdf(const reports::Document &doc, bool align, const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(doc.pageLayout);
    QPainter painter(&writer);
    const double perMm = writer.resolution() / 25.4;
    struct Face
    {
        QFont font;
        QFontMetricsF metrics;
    };
    std::vector<std::pair<reports::FontSpec, Face>> faces;
    const Face *face = nullptr;
    const reports::FontSpec *spec = nullptr;
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        if (p > 0)
            writer.newPage();
        for (const reports::PlacedItem &item : doc.pages[p].items) {
            const QRectF rect(item.rect.x() * perMm, item.rect.y() * perMm, item.rect.width() * perMm,
                              item.rect.height() * perMm);
            if (item.box)
                painter.drawRect(rect);
            if (item.text.isEmpty())
                continue;
            const auto same = [&item](const reports::FontSpec &f) {
                return f.family == item.font.family && f.pointSize == item.font.pointSize && f.bold == item.font.bold
                    && f.italic == item.font.italic && f.underline == item.font.underline;
            };
            if (!spec || !same(*spec)) {
                auto it = std::find_if(faces.begin(), faces.end(), [&](const auto &f) { return same(f.first); });
                if (it == faces.end()) {
                    QFont font(item.font.family);
                    font.setPointSizeF(item.font.pointSize);
                    font.setBold(item.font.bold);
                    font.setItalic(item.font.italic);
                    font.setUnderline(item.font.underline);
                    faces.push_back({item.font, Face{font, QFontMetricsF(font, &writer)}});
                    it = faces.end() - 1;
                }
                spec = &it->first;
                face = &it->second;
                painter.setFont(face->font);
            }
            double x = rect.left();
            if (align && (item.align & (Qt::AlignRight | Qt::AlignHCenter))) {
                const double advance = face->metrics.horizontalAdvance(item.text);
                x = item.align & Qt::AlignRight ? rect.right() - advance : rect.center().x() - advance / 2;
            }
            const double baseline = rect.center().y() + (face->metrics.ascent() - face->metrics.descent()) / 2;
            painter.drawText(QPointF(x, baseline), item.text);
        }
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
    Timing layout;
    Timing total;
    Timing plain;
    Timing drawOnly;
    int pages = 0;
    qint64 bytes = 0;
    qint64 plainBytes = 0;
    for (int run = 0; run < runs; ++run) {
        TfrmRepXSMX report(nullptr);
        report.setRows(data);
        reports::Document doc;
        layout.time([&] { doc = report.build(); });
        pages = doc.pageCount();

        const QString path = dir.filePath(QStringLiteral("bench.pdf"));
        const QString plainPath = dir.filePath(QStringLiteral("plain.pdf"));
        const auto project = [&] { total.time([&] { report.printToPdf(path); }); };
        const auto floors = [&] {
            plain.time([&] { writePlainPdf(doc, true, plainPath); });
            drawOnly.time([&] { writePlainPdf(doc, false, dir.filePath(QStringLiteral("drawonly.pdf"))); });
        };
        if (run % 2 == 0) {
            project();
            floors();
        } else {
            floors();
            project();
        }
        bytes = QFileInfo(path).size();
        plainBytes = QFileInfo(plainPath).size();
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("report of %d rows: %d pages, PDF %.2f MiB (plain floor %.2f MiB); medians of %d runs\n", rows, pages,
                bytes / 1048576.0, plainBytes / 1048576.0, runs);
    std::printf("                          wall ms   CPU ms\n");
    const auto line = [&](const char *what, const Timing &t) {
        std::printf("%-24s %8.0f %8.0f\n", what, median(t.wall), median(t.cpu));
    };
    line("layout only", layout);
    line(printing::keepsText() ? "to PDF (+ text)" : "to PDF (total)", total);
    line("plain QPdfWriter floor", plain);
    line("draw-only floor", drawOnly);
    std::printf("report / plain floor     %8.2f %8.2f\n", median(total.wall) / median(plain.wall),
                median(total.cpu) / median(plain.cpu));
    std::printf("report / draw-only       %8.2f %8.2f\n", median(total.wall) / median(drawOnly.wall),
                median(total.cpu) / median(drawOnly.cpu));
    return 0;
}
