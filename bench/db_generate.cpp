#include "bench/db_generate.h"

#include "core/Money.h"
#include "core/Password.h"
#include "data/procs/Procedures.h"
#include "data/Schema.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

namespace benchdb {

namespace {

// Multi-row INSERTs of one table: rows are collected and written many at a time through one
// prepared statement. SQLite statements take about 500 values (Qt's SQLite driver looks each
// parameter up by position in a list, so binding grows with the square of the count);
// PostgreSQL ones take 4,000, which saves round trips.
class BulkInsert final
{
public:
    BulkInsert(Db &db, const QString &table, const QStringList &columns, qint64 &counter)
        : m_db(db), m_table(table), m_columns(columns), m_counter(counter),
          m_perStatement(std::max<int>(1, (db.isSqlite() ? 500 : 4000) / int(columns.size())))
    {
    }
    ~BulkInsert() = default;

    // Rows of this table refer to rows of parent: the parent's pending rows are written first.
    void dependsOn(BulkInsert &parent) { m_parent = &parent; }

    void add(const QVariantList &row)
    {
        m_pending.append(row);
        if (m_pending.size() == qsizetype(m_perStatement) * m_columns.size())
            write(m_full, m_perStatement);
    }
    void flush()
    {
        const int rows = int(m_pending.size() / m_columns.size());
        if (rows > 0) {
            QSqlQuery tail(m_db.handle());
            write(tail, rows);
        }
    }

private:
    void write(QSqlQuery &q, int rows)
    {
        if (m_parent)
            m_parent->flush();
        if (&q != &m_full || !m_fullPrepared) {
            q = QSqlQuery(m_db.handle());
            const QString one = u'(' + QStringList(m_columns.size(), QStringLiteral("?")).join(u',') + u')';
            const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                    .arg(m_table, m_columns.join(u','), QStringList(rows, one).join(u','));
            if (!q.prepare(sql))
                throw DbError(q.lastError().text());
            if (&q == &m_full)
                m_fullPrepared = true;
        }
        for (qsizetype i = 0; i < m_pending.size(); ++i)
            q.bindValue(int(i), Db::bindable(m_pending.at(i)));
        if (!q.exec())
            throw DbError(m_table + QStringLiteral(": ") + q.lastError().text());
        m_counter += rows;
        m_pending.clear();
    }

    Db &m_db;
    QString m_table;
    QStringList m_columns;
    qint64 &m_counter;
    int m_perStatement;
    QVariantList m_pending;
    QSqlQuery m_full;
    bool m_fullPrepared = false;
    BulkInsert *m_parent = nullptr;
};

QStringList cols(const char *list)
{
    return QString::fromLatin1(list).split(u' ');
}

struct Product
{
    QString no;
    QString name;
    Money cost;
    Money retail;
    Money wholesale;
    int store = 0;
    double stock = 0;
};

struct ReceiptLine
{
    QString receiptNo;
    int product = 0;
    double count = 0;
    double used = 0;
};

struct Event
{
    qint64 at; // seconds since the first day
    bool receipt;
};

// Document numbers as the procedures issue them: letter, day, operator, running number.
class Serials
{
public:
    QString next(QChar type, const QDate &day, const QString &op)
    {
        const QString key = type + day.toString(QStringLiteral("yyyyMMdd")) + op;
        return key + procs::serialSuffix(++m_last[key]);
    }

private:
    QHash<QString, int> m_last;
};

QString storeNo(int i)
{
    return QStringLiteral("%1").arg(i + 1, 3, 10, QChar(u'0'));
}

} // namespace

GeneratedShop generateShop(Db &db, const ShopSize &size)
{
    GeneratedShop out;
    std::mt19937 rng(size.seed);
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    const QDate today = QDate::currentDate();
    out.lastDay = today.addDays(-1);
    out.firstDay = today.addYears(-size.years);
    const QDateTime origin(out.firstDay, QTime(0, 0));
    const qint64 span = origin.secsTo(QDateTime(today, QTime(0, 0)));

    const QStringList operators = {QStringLiteral("002"), QStringLiteral("003"), QStringLiteral("004"),
                                   QStringLiteral("005"), QStringLiteral("006"), QStringLiteral("007")};

    Transaction tx(db);
    if (db.isSqlite())
        db.exec(QStringLiteral("PRAGMA cache_size = -200000"));
    // The generated rows are consistent by construction: a superuser skips the per-row reference
    // checks for this transaction only (the references stay in force for everything else).
    if (db.isPostgres() && db.scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")).toBool())
        db.exec(QStringLiteral("SET LOCAL session_replication_role = replica"));
    qint64 &rows = out.rows;

    // ---- the catalogue ------------------------------------------------------------------------
    {
        const QString hash = password::hash(QStringLiteral("bench"));
        BulkInsert bman(db, QStringLiteral("BMAN"), cols("BNNO BNNAME BNPOST BNPASSWORD"), rows);
        for (const QString &op : operators)
            bman.add({op, QStringLiteral("收银员") + op, QStringLiteral("收银"), hash});
        bman.flush();

        BulkInsert store(db, QStringLiteral("STORE"), cols("CKNO CKNAME CKTYPE"), rows);
        for (int i = 1; i < size.stores; ++i)
            store.add({storeNo(i), QStringLiteral("%1号仓库").arg(i + 1), QStringLiteral("2")});
        store.flush();

        BulkInsert cat(db, QStringLiteral("SPFLB"), cols("FLNO FLNAME"), rows);
        for (int i = 1; i <= 20; ++i)
            cat.add({QStringLiteral("%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("类别%1").arg(i)});
        cat.flush();
        db.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES ('01', ?)"), {QStringLiteral("个")});

        BulkInsert dept(db, QStringLiteral("DEPT"), cols("BMNO BMNAME"), rows);
        for (int i = 1; i <= 5; ++i)
            dept.add({QStringLiteral("D%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("部门%1").arg(i)});
        dept.flush();

        BulkInsert csb(db, QStringLiteral("CSB"), cols("CSNO CSNAME LXR LXDH"), rows);
        for (int i = 1; i <= size.suppliers; ++i)
            csb.add({QStringLiteral("%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("供应商%1").arg(i),
                     QStringLiteral("联系人"), QStringLiteral("0571-8800%1").arg(i, 4, 10, QChar(u'0'))});
        csb.flush();

        BulkInsert khb(db, QStringLiteral("KHB"), cols("KHNO KHNAME"), rows);
        for (int i = 1; i <= size.customers; ++i)
            khb.add({QStringLiteral("%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("客户%1").arg(i)});
        khb.flush();

        BulkInsert staff(db, QStringLiteral("GZRYB"), cols("ZYNO NAME ZW"), rows);
        for (int i = 1; i <= 30; ++i)
            staff.add({QStringLiteral("Z%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("员工%1").arg(i),
                       i <= 20 ? QStringLiteral("1") : QStringLiteral("0")});
        staff.flush();
    }

    std::vector<Product> products(size.products);
    {
        BulkInsert spb(db, QStringLiteral("SPB"),
                       cols("SPNO SPNAME SPLB SPDW BZJG ZDJG PFJG KCMAX KCMIN CBJG QSGYS XSFS BMNO"), rows);
        for (int i = 0; i < size.products; ++i) {
            Product &p = products[i];
            p.no = QStringLiteral("P%1").arg(i + 1, 6, 10, QChar(u'0'));
            p.name = QStringLiteral("商品%1").arg(i + 1, 6, 10, QChar(u'0'));
            p.cost = Money::fromRaw(qint64(uniform(1, 2000)) * 500);
            p.retail = p.cost.times(1.3);
            p.wholesale = p.cost.times(1.15);
            p.store = uniform(0, size.stores - 1);
            spb.add({p.no, p.name, QStringLiteral("%1").arg(uniform(1, 20), 2, 10, QChar(u'0')), QStringLiteral("个"),
                     p.retail.toDb(), p.cost.toDb(), p.wholesale.toDb(), 500, 20, p.cost.toDb(),
                     QStringLiteral("%1").arg(uniform(1, size.suppliers), 3, 10, QChar(u'0')),
                     uniform(1, 10) == 1 ? 1 : 0, QStringLiteral("D%1").arg(uniform(1, 5), 2, 10, QChar(u'0'))});
        }
        spb.flush();
    }

    // ---- the timeline: a fifth of the receipts on the first day, everything else spread ----------
    const int receipts = std::max(1, size.receiptLines / 10);
    std::vector<Event> events;
    events.reserve(receipts + size.saleLines / 2);
    for (int i = 0; i < receipts; ++i) {
        const qint64 at = i < receipts / 5 ? qint64(i) : std::uniform_int_distribution<qint64>(0, span - 1)(rng);
        events.push_back({at, true});
    }
    const int sales = std::max(1, size.saleLines / 3);
    for (int i = 0; i < sales; ++i)
        events.push_back({std::uniform_int_distribution<qint64>(0, span - 1)(rng), false});
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.at < b.at; });

    BulkInsert jhdsjb(db, QStringLiteral("JHDSJB"), cols("JHDNO JHNO CSNO JBR DJDATE BZ BNNO CZDATE"), rows);
    BulkInsert qtjhdmxb(db, QStringLiteral("QTJHDMXB"), cols("WLNO JHDNO SPNO SPNAME JSDW SL CKNO WLTYPE BNNO CZRQ"), rows);
    BulkInsert xsb(db, QStringLiteral("XSB"), cols("XSNO SPZE SKZE BNNO XSDATE KHNO KHNAME KHLX"), rows);
    BulkInsert xsmxb(db, QStringLiteral("XSMXB"), cols("XSNO SPNO SPNAME JLDW SPSL SPDJ ZKL ZJE ZYNO"), rows);
    BulkInsert xscbb(db, QStringLiteral("XSCBB"),
                     cols("XSNO JHDNO SPNO SPNAME JSDW ZYNO XSSL THSL SJ XSJE DJ ZJE CZDATE"), rows);
    xsmxb.dependsOn(xsb);
    BulkInsert syyskb(db, QStringLiteral("SYYSKB"), cols("XSNO SKDATE SKMONEY BNNO JKFLAG"), rows);
    BulkInsert gys(db, QStringLiteral("GYSJSWLB"), cols("JSNO CSNO ZY DJBH JF JD YE BNNO CZRQ XH"), rows);
    BulkInsert kh(db, QStringLiteral("KHJSWLB"), cols("JSNO KHNO ZY DJBH DF JD YE BNNO CZRQ XH"), rows);

    Serials serials;
    std::vector<ReceiptLine> receiptLines;
    receiptLines.reserve(size.receiptLines);
    std::vector<std::deque<int>> open(size.products); // per product: its receipt lines with quantity left
    std::vector<int> inStock;                          // products holding stock, for picking sale lines
    std::vector<int> stockSlot(size.products, -1);
    const auto setStocked = [&](int p) {
        const bool has = products[p].stock > 1e-9;
        if (has && stockSlot[p] < 0) {
            stockSlot[p] = int(inStock.size());
            inStock.push_back(p);
        } else if (!has && stockSlot[p] >= 0) {
            const int last = inStock.back();
            inStock[stockSlot[p]] = last;
            stockSlot[last] = stockSlot[p];
            inStock.pop_back();
            stockSlot[p] = -1;
        }
    };
    QHash<QString, Money> supplierBalance;
    QHash<QString, qint64> supplierXh;
    QHash<QString, Money> customerBalance;
    QHash<QString, qint64> customerXh;
    int saleLinesLeft = size.saleLines;

    for (const Event &e : events) {
        const QDateTime when = origin.addSecs(e.at);
        const QString whenText = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QDate day = when.date();
        const QString op = operators.at(uniform(0, int(operators.size()) - 1));

        if (e.receipt) {
            const QString jhdno = serials.next(u'J', day, op);
            const QString wlno = serials.next(u'W', day, op);
            const QString csno = QStringLiteral("%1").arg(uniform(1, size.suppliers), 3, 10, QChar(u'0'));
            jhdsjb.add({jhdno, QStringLiteral("GH") + jhdno.right(6), csno,
                        QStringLiteral("Z%1").arg(uniform(21, 30), 2, 10, QChar(u'0')), whenText, QString(), op, whenText});
            Money total;
            for (int k = 0; k < 10 && int(receiptLines.size()) < size.receiptLines; ++k) {
                const int p = uniform(0, size.products - 1);
                const double count = uniform(20, 100);
                receiptLines.push_back({jhdno, p, count, 0});
                open[p].push_back(int(receiptLines.size()) - 1);
                products[p].stock += count;
                setStocked(p);
                total += products[p].cost.times(count);
                qtjhdmxb.add({wlno, jhdno, products[p].no, products[p].name, QStringLiteral("个"), count,
                              storeNo(products[p].store), QStringLiteral("入库"), op, whenText});
            }
            supplierBalance[csno] += total;
            gys.add({serials.next(u'F', day, op), csno, QStringLiteral("进货"), jhdno, total.toDb(), QStringLiteral("借"),
                     supplierBalance[csno].toDb(), op, whenText, ++supplierXh[csno]});
            continue;
        }

        if (saleLinesLeft <= 0 || inStock.empty())
            continue;
        const bool wholesale = uniform(1, 20) == 1;
        const QString xsno = serials.next(u'X', day, op);
        const QString wlno = serials.next(u'W', day, op);
        const QString khno = wholesale ? QStringLiteral("%1").arg(uniform(1, size.customers), 3, 10, QChar(u'0'))
                                       : QStringLiteral("000");
        const QString staff = QStringLiteral("Z%1").arg(uniform(1, 20), 2, 10, QChar(u'0'));
        const int lines = std::min(uniform(1, 5), saleLinesLeft);
        Money total;
        std::vector<QVariantList> saleLines;
        for (int k = 0; k < lines && !inStock.empty(); ++k) {
            const int p = inStock[uniform(0, int(inStock.size()) - 1)];
            Product &prod = products[p];
            const double count = std::min<double>(uniform(1, 3), prod.stock);
            const Money price = wholesale ? prod.wholesale : prod.retail;
            const Money amount = price.times(count);
            total += amount;
            --saleLinesLeft;
            saleLines.push_back({xsno, prod.no, prod.name, QStringLiteral("个"), count, price.toDb(), 100, amount.toDb(), staff});
            double left = count;
            while (left > 1e-9) {
                QString source;
                double take = left;
                if (!open[p].empty()) {
                    ReceiptLine &r = receiptLines[open[p].front()];
                    take = std::min(left, r.count - r.used);
                    r.used += take;
                    source = r.receiptNo;
                    if (r.count - r.used < 1e-9)
                        open[p].pop_front();
                }
                xscbb.add({xsno, source, prod.no, prod.name, QStringLiteral("个"), staff, take, 0.0, price.toDb(),
                           price.times(take).toDb(), prod.cost.toDb(), prod.cost.times(take).toDb(), whenText});
                left -= take;
            }
            prod.stock -= count;
            setStocked(p);
            qtjhdmxb.add({wlno, xsno, prod.no, prod.name, QStringLiteral("个"), count, storeNo(prod.store),
                          QStringLiteral("销售"), op, whenText});
        }
        xsb.add({xsno, total.toDb(), total.toDb(), op, whenText, khno, wholesale ? QStringLiteral("批发客户") : QString(),
                 wholesale ? QStringLiteral("P") : QStringLiteral("L")});
        for (const QVariantList &line : saleLines)
            xsmxb.add(line);
        syyskb.add({xsno, whenText, total.toDb(), op, day < out.lastDay ? 1 : 0});
        if (wholesale) {
            customerBalance[khno] += total;
            kh.add({serials.next(u'K', day, op), khno, QStringLiteral("批发销售"), xsno, total.toDb(), QStringLiteral("贷"),
                    customerBalance[khno].toDb(), op, whenText, ++customerXh[khno]});
        }
    }
    for (BulkInsert *b : {&jhdsjb, &qtjhdmxb, &xsb, &xsmxb, &xscbb, &syyskb, &gys, &kh})
        b->flush();

    {
        BulkInsert jhdmxb(db, QStringLiteral("JHDMXB"), cols("JHDNO SPNO SPNAME JSDW SL DJ ZJE XSSL"), rows);
        for (const ReceiptLine &r : receiptLines) {
            const Product &p = products[r.product];
            jhdmxb.add({r.receiptNo, p.no, p.name, QStringLiteral("个"), r.count, p.cost.toDb(), p.cost.times(r.count).toDb(),
                        r.used});
        }
        jhdmxb.flush();
        BulkInsert ypdsjb(db, QStringLiteral("YPDSJB"), cols("CKNO SPNO CKKCSL CKPDSL CKGXKCL CKGXKCBZ"), rows);
        for (const Product &p : products)
            ypdsjb.add({storeNo(p.store), p.no, p.stock, 0.0, 0.0, 0});
        ypdsjb.flush();
    }
    tx.commit();
    db.exec(QStringLiteral("ANALYZE"));
    return out;
}

std::optional<GeneratedShop> openShop(Db &db, const DbConfig &config, int saleLines, bool reuse)
{
    QString error;
    if (reuse && db.open(config, &error, true)) {
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM XSMXB")).toLongLong() > 0) {
            schema::install(db);
            return std::nullopt;
        }
        db.close();
    }
    if (config.engine == DbConfig::Engine::Sqlite) {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(config.path + suffix);
    } else {
        schema::createPostgresDatabase(config, true);
    }
    if (!db.open(config, &error, false))
        throw DbError(error);
    schema::install(db);
    ShopSize size;
    size.saleLines = saleLines;
    size.receiptLines = std::max(1000, saleLines / 10);
    QElapsedTimer t;
    t.start();
    GeneratedShop g = generateShop(db, size);
    g.seconds = double(t.elapsed()) / 1000;
    return g;
}

} // namespace benchdb
