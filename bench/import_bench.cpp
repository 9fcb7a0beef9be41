// The product import against its floor, run by hand (not by ctest):
//   bench_import [--engines sqlite,postgresql] [--rows 100000] [--runs 3]
// For each engine and run, a fresh database (the test databases' helper: a temporary SQLite file,
// or a new PostgreSQL database on the test server, PGPASSWORD) gets the same rows twice:
//   floor:  one multi-row INSERT of every row, values written into the statement, one transaction;
//   import: the heading mapping, every row's checks (keys, widths, money, units, categories,
//           duplicates in the file and against the database) and the all-or-nothing write.
// The rows come from a workbook written once with libxlsxwriter; reading it is timed on its own.
#include "core/Money.h"
#include "data/import/Import.h"
#include "tests/support/TestDb.h"

#include "bench/median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

void say(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}

using bench::median;

const char *const kHeads[] = {"商品编码", "商品名称规格", "商品分类", "商品单位", "标准价格", "会员价格", "批发价格",
                              "库存上限", "库存下限", "成本价格", "缺省供应商", "销售方式", "部门", "备注"};

void writeWorkbook(const QString &path, int rows)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
    for (int c = 0; c < 14; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), kHeads[c], nullptr);
    for (int r = 1; r <= rows; ++r) {
        const auto text = [&](int c, const QString &s) { worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), s.toUtf8().constData(), nullptr); };
        const auto number = [&](int c, double v) { worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v, nullptr); };
        text(0, QStringLiteral("69%1").arg(r, 11, 10, QLatin1Char('0')));
        text(1, QStringLiteral("商品%1 500ml装").arg(r));
        text(2, QStringLiteral("0%1").arg(r % 3 + 1));
        text(3, r % 2 ? QStringLiteral("个") : QStringLiteral("盒"));
        number(4, (r % 5000) / 100.0 + 1);
        number(5, (r % 5000) / 100.0 + 0.5);
        number(6, (r % 5000) / 100.0 + 0.8);
        number(7, 100);
        number(8, 5);
        number(9, (r % 5000) / 100.0);
        text(10, QStringLiteral("S0%1").arg(r % 2 + 1));
        number(11, r % 2);
        text(12, QStringLiteral("B1"));
        text(13, r % 10 ? QString() : QStringLiteral("备注%1").arg(r));
    }
    workbook_close(book);
}

void prepareShop(Db &db)
{
    db.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', '个'), ('02', '盒')"));
    db.exec(QStringLiteral("INSERT INTO SPFLB (FLNO, FLNAME) VALUES ('01', '食品'), ('02', '饮料'), ('03', '日用')"));
    db.exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME) VALUES ('S01', '甲'), ('S02', '乙')"));
    db.exec(QStringLiteral("INSERT INTO DEPT (BMNO, BMNAME) VALUES ('B1', '百货部')"));
}

QString literal(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QString)
        return u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
    return v.toString();
}

// One INSERT of every checked row, its values in the text: no check, no binding, one statement.
double floorInsert(Db &db, const importing::CheckResult &checked)
{
    QString sql = QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPLB, SPDW, BZJG, ZDJG, PFJG, KCMAX, KCMIN, CBJG, QSGYS, XSFS, BMNO, BZ) VALUES ");
    sql.reserve(checked.rows.size() * 120);
    bool first = true;
    for (const importing::CheckedRow &r : checked.rows) {
        if (!first)
            sql += u',';
        first = false;
        sql += u'(';
        for (int i = 0; i < r.values.size(); ++i) {
            if (i == 13) // 厂商名称 is not stored
                continue;
            if (i != 0)
                sql += u',';
            sql += literal(r.values.at(i));
        }
        sql += u')';
    }
    QElapsedTimer t;
    t.start();
    Transaction tx(db);
    db.exec(sql);
    tx.commit();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList engines{QStringLiteral("sqlite"), QStringLiteral("postgresql")};
    int rows = 100000;
    int runs = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == u"--engines")
            engines = args.at(++i).split(u',');
        else if (args.at(i) == u"--rows")
            rows = args.at(++i).toInt();
        else if (args.at(i) == u"--runs")
            runs = args.at(++i).toInt();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("products.xlsx"));
    writeWorkbook(path, rows);
    QElapsedTimer t;
    t.start();
    const std::clock_t cpu = std::clock();
    const importing::Sheet sheet = importing::readFile(path);
    const double readMs = t.nsecsElapsed() / 1e6;
    const double readCpuMs = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
    say(QStringLiteral("workbook of %1 products: %2 MB, read in %3 ms (%4 ms of processor time)")
            .arg(rows)
            .arg(QFile(path).size() / 1e6, 0, 'f', 1)
            .arg(readMs, 0, 'f', 0)
            .arg(readCpuMs, 0, 'f', 0));

    for (const QString &engine : engines) {
        std::vector<double> floors;
        std::vector<double> checks;
        std::vector<double> writes;
        for (int run = 0; run < runs; ++run) {
            // The floor and the import each on a database of their own, so neither meets the other's rows.
            {
                testdb::TestDatabase tdb(engine);
                auto db = tdb.connect(QStringLiteral("floor"));
                prepareShop(*db);
                importing::TableImporter importer(*db, importing::Table::Products);
                const importing::CheckResult checked = importer.check(sheet, importing::mapHeadings(importer.fields(), sheet), {});
                floors.push_back(floorInsert(*db, checked));
            }
            {
                testdb::TestDatabase tdb(engine);
                auto db = tdb.connect(QStringLiteral("import"));
                prepareShop(*db);
                importing::TableImporter importer(*db, importing::Table::Products);
                t.restart();
                const importing::CheckResult checked = importer.check(sheet, importing::mapHeadings(importer.fields(), sheet), {});
                checks.push_back(t.nsecsElapsed() / 1e6);
                if (!checked.ok()) {
                    say(checked.report(5).join(u'\n'));
                    return 1;
                }
                t.restart();
                const importing::WriteResult written = importer.write(checked, {});
                writes.push_back(t.nsecsElapsed() / 1e6);
                if (!written.ok || written.inserted != rows) {
                    say(QStringLiteral("write failed: ") + written.error);
                    return 1;
                }
            }
        }
        const double floor = median(floors);
        const double check = median(checks);
        const double write = median(writes);
        say(QStringLiteral("%1: floor %2 ms; import %3 ms (checks %4 ms + write %5 ms) = %6x the floor; write alone %7x")
                .arg(engine)
                .arg(floor, 0, 'f', 0)
                .arg(check + write, 0, 'f', 0)
                .arg(check, 0, 'f', 0)
                .arg(write, 0, 'f', 0)
                .arg((check + write) / floor, 0, 'f', 2)
                .arg(write / floor, 0, 'f', 2));
    }
    return 0;
}
