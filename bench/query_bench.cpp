// The sale-line query window over a large shop, run by hand (not by ctest):
//   bench_query [--engines sqlite,postgresql] [--lines 1000000] [--runs 5] [--reuse] [--dir /tmp] [--no-day-index]
// For each engine it generates a shop with the given number of sale lines (bench/db_generate.h)
// into its own database (tw_qbench_<lines>), opens TfrmQueryProductSell headless, and times a run
// from F8 to the first rows painted, for a condition every line matches and for one product's
// lines, with the resident memory before and after, and after scrolling through 100,000 rows.
// For comparison it also reads the whole result into memory the way a non-lazy grid would.
// A database made by an earlier version is brought up to date first. --no-day-index drops the
// index on the sale's date text (the view's XSDATE) for comparison; without it the index is
// put back, so the window's order "XSDate, SPNO" is read in index order.
// PostgreSQL: localhost:5432, user sa (TW_PG_HOST, TW_PG_PORT, TW_PG_USER; PGPASSWORD).
#include "bench/db_generate.h"
#include "data/SchemaSteps.h"

#include "data/Schema.h"
#include "reports/query/uQueryFamily.h"

#include "bench/median.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void say(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
    std::fflush(stderr);
}

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

using bench::median;

DbConfig configFor(const QString &engine, int lines, const QString &dir)
{
    DbConfig c;
    if (engine == u"sqlite") {
        c.engine = DbConfig::Engine::Sqlite;
        c.path = QDir(dir).filePath(QStringLiteral("tw_qbench_%1.db").arg(lines));
        return c;
    }
    c.engine = DbConfig::Engine::Postgres;
    c.host = qEnvironmentVariable("TW_PG_HOST", QStringLiteral("localhost"));
    c.port = qEnvironmentVariable("TW_PG_PORT", QStringLiteral("5432")).toInt();
    c.user = qEnvironmentVariable("TW_PG_USER", QStringLiteral("sa"));
    c.name = QStringLiteral("tw_qbench_%1").arg(lines);
    return c;
}

// The window's lists filled as a person would, then F8's handler.
void runCondition(TfrmBaseQuery &w, const QString &item, const QString &compare, const QString &value)
{
    auto *items = w.findChild<QComboBox *>(QStringLiteral("cbSelectItem"));
    auto *compares = w.findChild<QComboBox *>(QStringLiteral("cbSelectCompare"));
    auto *content = w.findChild<QComboBox *>(QStringLiteral("cbSelectContent"));
    items->setCurrentIndex(items->findText(item));
    compares->setCurrentIndex(compares->findText(compare));
    content->setEditText(value);
    w.bitSelectClick();
}

struct Figures
{
    std::vector<double> allMs, oneMs, countMs;
    double rssBefore = 0, rssShown = 0, rssScrolled = 0, rssWhole = 0;
    double wholeMs = 0;
    qint64 count = 0;
    int scrolled = 0;
    int kept = 0;
};

Figures runOne(const QString &engine, int lines, int runs, bool reuse, const QString &dir, bool noDayIndex)
{
    Figures f;
    const DbConfig config = configFor(engine, lines, dir);
    Db db(QStringLiteral("qbench_%1").arg(engine));
    say(QStringLiteral("%1: opening (generating %2 sale lines when needed)").arg(engine).arg(lines));
    if (const auto g = benchdb::openShop(db, config, lines, reuse))
        say(QStringLiteral("%1: %2 rows in %3 s").arg(engine).arg(g->rows).arg(g->seconds, 0, 'f', 1));
    db.exec(noDayIndex ? QStringLiteral("DROP INDEX IF EXISTS IX_XSB_XSDAY")
                       : QStringLiteral("CREATE INDEX IF NOT EXISTS IX_XSB_XSDAY ON XSB(%1)")
                             .arg(schema::detail::saleDayText(db, QStringLiteral("XSDATE"))));
    if (db.isPostgres())
        db.exec(QStringLiteral("ANALYZE XSB"));
    const QString product =
        db.scalar(QStringLiteral("SELECT SPNO FROM XSMXB GROUP BY SPNO ORDER BY COUNT(*) DESC LIMIT 1")).toString();

    f.rssBefore = rssMb();
    for (int r = 0; r < runs; ++r) {
        auto w = std::make_unique<TfrmQueryProductSell>(nullptr, &db);
        w->resize(1000, 700);
        w->show();
        QApplication::processEvents();
        auto *grid = w->findChild<QTableView *>(QStringLiteral("dgDisplayData"));

        QElapsedTimer t;
        t.start();
        runCondition(*w, QStringLiteral("销售编号"), QStringLiteral("不等于"), QStringLiteral("~"));
        grid->grab(); // the first rows painted
        f.allMs.push_back(double(t.nsecsElapsed()) / 1e6);
        // The count comes afterwards, on a connection of its own.
        w->settleCount();
        f.countMs.push_back(double(t.nsecsElapsed()) / 1e6);
        f.count = w->findChild<QLabel *>(QStringLiteral("lbCount"))->text().toLongLong();
        if (r == 0) {
            f.rssShown = rssMb();
            auto *model = w->displayModel();
            while (model->canFetchMore() && model->rowCount() < 100000)
                model->fetchMore();
            f.scrolled = model->rowCount();
            f.kept = model->rowsInMemory();
            f.rssScrolled = rssMb();
        }

        t.restart();
        runCondition(*w, QStringLiteral("商品编码"), QStringLiteral("等于"), product);
        grid->grab();
        f.oneMs.push_back(double(t.nsecsElapsed()) / 1e6);
        w->settleCount();
        say(QStringLiteral("%1 run %2: all %3 ms, one product %4 ms")
                .arg(engine)
                .arg(r + 1)
                .arg(f.allMs.back(), 0, 'f', 0)
                .arg(f.oneMs.back(), 0, 'f', 0));
    }

    // What holding the whole result costs: every row read into the client at once.
    {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(db.handle());
        q.setForwardOnly(false);
        q.exec(QStringLiteral("Select *, SPSL * SPDJ as MONEY from vwSPXSMXCX Order by XSDate, SPNO"));
        q.last();
        f.wholeMs = double(t.nsecsElapsed()) / 1e6;
        f.rssWhole = rssMb();
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList engines = {QStringLiteral("sqlite"), QStringLiteral("postgresql")};
    int lines = 1000000;
    int runs = 5;
    bool reuse = false;
    bool noDayIndex = false;
    QString dir = QDir::tempPath();
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == u"--engines") {
            engines = next.split(u',');
            ++i;
        } else if (a == u"--lines") {
            lines = std::max(1000, next.toInt());
            ++i;
        } else if (a == u"--runs") {
            runs = std::max(1, next.toInt());
            ++i;
        } else if (a == u"--dir") {
            dir = next;
            ++i;
        } else if (a == u"--reuse") {
            reuse = true;
        } else if (a == u"--no-day-index") {
            noDayIndex = true;
        } else {
            say(QStringLiteral("usage: bench_query [--engines sqlite,postgresql] [--lines 1000000] [--runs 5] [--reuse] [--dir DIR] [--no-day-index]"));
            return 2;
        }
    }

    std::printf("| %d sale lines | F8 to first rows, all lines (ms) | F8 to the count shown, all lines (ms) "
                "| F8 to first rows, one product (ms) | rows counted "
                "| RSS before / shown / after %s rows (MB), rows kept | whole result read at once (ms, RSS MB) |\n",
                lines, "100,000");
    std::printf("|---|---:|---:|---:|---:|---|---|\n");
    for (const QString &engine : engines) {
        try {
            const Figures f = runOne(engine, lines, runs, reuse, dir, noDayIndex);
            std::printf("| %s | %.0f | %.0f | %.0f | %lld | %.0f / %.0f / %.0f (%d rows), %d kept | %.0f, %.0f |\n",
                        qPrintable(engine), median(f.allMs), median(f.countMs), median(f.oneMs), f.count, f.rssBefore,
                        f.rssShown, f.rssScrolled, f.scrolled, f.kept, f.wholeMs, f.rssWhole);
            std::fflush(stdout);
        } catch (const DbError &e) {
            say(QStringLiteral("%1 failed: %2").arg(engine, e.text()));
            return 1;
        }
    }
    return 0;
}
