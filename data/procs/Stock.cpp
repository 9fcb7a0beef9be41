/*
 * Books goods in and out of the stores: every movement changes the stock row of its store and
 * product in YPDSJB and leaves a row in QTJHDMXB. The table of kinds gives each movement its
 * direction and says whether it may be refused for lack of stock. bookMovement and bookMovements
 * work for all kinds, while the sale functions compute the new stock in memory from rows read by
 * lockSaleStock and write it in one statement. The document functions at the end lock the stock
 * rows, write their own record and then book the movement. Stock rows are locked in order of store
 * and product throughout, so that two documents do not block each other.
 */
#include "data/procs/Batch.h"
#include "data/procs/Internal.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace procs {

namespace {

// The direction of every kind of movement; docs/data.md tables it.
const MovementKind kKinds[] = {
    {"入库", +1, false},
    {"销售", -1, true},
    {"退样", +1, false},
    {"出样", -1, false, true},
    {"报损", -1, false, true},
    {"调出", -1, true},
    {"调入", +1, false},
    {"客户退货", +1, false},
    {"退供应商", -1, true},
    {"盘盈", +1, false},
    {"盘亏", -1, false},
};

} // namespace

// The pointer leads into the static table, so it stays valid and callers may keep it. An unknown
// type gives nullptr, which each caller must test.
const MovementKind *movementKind(const QString &type)
{
    for (const MovementKind &k : kKinds) {
        if (type == QString::fromUtf8(k.type))
            return &k;
    }
    return nullptr;
}

bool stockChecked(Db &db)
{
    // Only the text -1 turns the check on. A missing row gives an empty string and counts as off.
    return db.scalar(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = 'isCheckStore'")).toString()
           == QStringLiteral("-1");
}

// Produces, for a column WLTYPE, CASE WLTYPE WHEN '入库' THEN 1 WHEN '销售' THEN -1 and so on, which
// lets a query sum signed quantities from the same table the booking uses. A type not in the table
// counts as 0. The column name is inserted unquoted and must come from code.
QString stockSignSql(const QString &typeColumn)
{
    QString sql = QStringLiteral("CASE %1").arg(typeColumn);
    for (const MovementKind &k : kKinds)
        sql += QStringLiteral(" WHEN '%1' THEN %2").arg(QString::fromUtf8(k.type)).arg(k.sign);
    return sql + QStringLiteral(" ELSE 0 END");
}

// The base class is constructed before the members, so its text is formatted from the strings
// before they are moved from. That text is fixed at this point: a later change to left shows in
// message() but not in the DbError text.
StockShortage::StockShortage(QString store, QString product, QString name, double leftNow, double wantedNow)
    : DbError(QStringLiteral("库存不足：仓库%1商品%2（%3），仅剩%4，需要%5")
                  .arg(store, product, name, QString::number(leftNow), QString::number(wantedNow))),
      storeNo(std::move(store)), productNo(std::move(product)), productName(std::move(name)), left(leftNow),
      wanted(wantedNow)
{
}

QString StockShortage::message() const
{
    // The name is left out when it is blank, and stock below zero is shown as 0.
    const QString name = productName.trimmed().isEmpty() ? QString() : QStringLiteral("（%1）").arg(productName.trimmed());
    return QStringLiteral("商品%1%2库存不足，仅剩%3，请修改数量！").arg(productNo, name, QString::number(std::max(0.0, left)));
}

// Does nothing on SQLite, which has no FOR UPDATE. Only rows that exist are locked, so a product
// new to a store has nothing to lock yet. Because callers name all their rows in one call, two
// transactions wanting the same rows meet them in the same order and one waits, where opposite
// orders could deadlock.
void lockStock(Db &db, QList<StockKey> keys)
{
    if (!db.isPostgres() || keys.isEmpty())
        return;
    std::sort(keys.begin(), keys.end(), [](const StockKey &a, const StockKey &b) {
        return a.storeNo != b.storeNo ? a.storeNo < b.storeNo : a.productNo < b.productNo;
    });
    QStringList tuples;
    QVariantList values;
    for (const StockKey &k : std::as_const(keys)) {
        tuples << QStringLiteral("(?, ?)");
        values << k.storeNo << k.productNo;
    }
    // The lock is taken row by row in the order of the ORDER BY.
    db.exec(QStringLiteral("SELECT CKNO FROM YPDSJB WHERE (CKNO, SPNO) IN (%1) ORDER BY CKNO, SPNO FOR UPDATE")
                .arg(tuples.join(u", ")),
            values)
        .finish();
}

// The short form leaves the keys unchecked by the caller, so the product and store are looked up.
void bookMovement(Db &db, const Movement &m)
{
    bookMovement(db, m, false);
}

namespace {

// Checks form only and does not touch the database. The product and store numbers are not covered
// here; whoever books the movement has to make sure that they exist.
void requireMovement(const Movement &m)
{
    requireKey(m.movementNo, 15, "物流单号");
    requireWidth(m.documentNo, 15, "单据号");
    requireWidth(m.productName, 40, "商品名称");
    requireWidth(m.unit, 4, "单位");
    requireWidth(m.operatorNo, 3, "操作员");
    requireQuantity(m.quantity);
}

// Turns an unknown type into an error. The reference points into the static table, which is why
// bookMovements can keep its address for the whole document.
const MovementKind &kindOf(const Movement &m)
{
    const MovementKind *kind = movementKind(m.type);
    if (!kind)
        throw DbError(QStringLiteral("未知的物流类型：%1").arg(m.type));
    return *kind;
}

// Whether a movement of the kind refuses a shortage now; reads isCheckStore only for the kinds
// that depend on it, once per call (checked caches it).
bool refuses(Db &db, const MovementKind &kind, std::optional<bool> &checked)
{
    if (kind.refusesBelowZero)
        return true;
    if (!kind.refusesWhenChecked)
        return false;
    // The empty optional means the setting has not been read yet, which is different from read and
    // off. One variable shared by a whole document therefore costs one query at most.
    if (!checked)
        checked = stockChecked(db);
    return *checked;
}

// The stock side of one movement.
void bookStock(Db &db, const Movement &m, const MovementKind &kind, bool refusesShortage)
{
    // A refusing movement tries the conditional UPDATE; the others go straight to the upsert
    // below. With 5 in stock and 7 wanted, the UPDATE changes no row, the stock is read again and
    // the shortage reports 5. The UPDATE subtracts without looking at kind.sign, so a kind that
    // refuses must have sign -1.
    bool booked = false;
    if (refusesShortage) {
        // One conditional statement: the stock is checked and taken in the same step, so a till
        // that sold the goods a moment earlier cannot be outrun.
        booked = db.execCount(QStringLiteral("UPDATE YPDSJB SET CKKCSL = CKKCSL - ? "
                                             "WHERE CKNO = ? AND SPNO = ? AND CKKCSL >= ?"),
                              {m.quantity, m.storeNo, m.productNo, m.quantity - kQuantityEpsilon})
                 == 1;
        // A quantity within the tolerance is not worth refusing and falls through to the upsert,
        // even if the row is missing or below zero.
        if (!booked && m.quantity > kQuantityEpsilon) {
            // Read only for the error report. A missing stock row is reported as 0 left.
            const QVariant left = db.scalar(QStringLiteral("SELECT CKKCSL FROM YPDSJB WHERE CKNO = ? AND SPNO = ?"),
                                            {m.storeNo, m.productNo});
            QString name = m.productName;
            if (name.trimmed().isEmpty())
                name = db.scalar(QStringLiteral("SELECT SPNAME FROM SPB WHERE SPNO = ?"), {m.productNo}).toString();
            throw StockShortage(m.storeNo, m.productNo, name, left.isValid() ? left.toDouble() : 0.0, m.quantity);
        }
    }
    // Creates the row with the signed quantity, or adds it to what is there. This is the path that
    // can take stock below zero.
    if (!booked) {
        db.exec(QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL) VALUES (?, ?, ?) "
                               "ON CONFLICT (CKNO, SPNO) DO UPDATE SET CKKCSL = YPDSJB.CKKCSL + excluded.CKKCSL"),
                {m.storeNo, m.productNo, kind.sign * m.quantity});
    }
}

// The movement rows, several to a statement.
void insertMovements(Db &db, const QList<Movement> &movements, int rowsPerStatement = detail::kRowsPerInsert)
{
    // SL takes the quantity as given, without a sign; the direction follows from WLTYPE. The nine
    // placeholders and the nine values appended below must keep the same order as the column list.
    detail::insertRows(db,
                       QStringLiteral("INSERT INTO QTJHDMXB (WLNO, JHDNO, SPNO, SPNAME, JSDW, SL, CKNO, WLTYPE, BNNO, "
                                      "CZRQ) VALUES "),
                       QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, %1)").arg(db.nowExpr()), movements.size(),
                       [&](qsizetype i, QVariantList &out) {
                           const Movement &m = movements.at(i);
                           out << m.movementNo << m.documentNo << m.productNo << m.productName << m.unit
                               << m.quantity << m.storeNo << m.type << m.operatorNo;
                       },
                       rowsPerStatement);
}

// The stock of movements that never refuse, each of a different row: one upsert (for one movement the
// statement bookStock runs).
void addStock(Db &db, const QList<Movement> &movements, const QList<const MovementKind *> &kinds,
              const QList<qsizetype> &which)
{
    // An empty list would leave VALUES without a row, which is not valid SQL. Each index in
    // `which` must name a different stock row, since PostgreSQL rejects an upsert that touches the
    // same row twice in one statement.
    if (which.isEmpty())
        return;
    QVariantList values;
    values.reserve(which.size() * 3);
    for (qsizetype i : which)
        values << movements.at(i).storeNo << movements.at(i).productNo << kinds.at(i)->sign * movements.at(i).quantity;
    db.exec(QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL) VALUES ")
                + QStringList(which.size(), QStringLiteral("(?, ?, ?)")).join(u", ")
                + QStringLiteral(" ON CONFLICT (CKNO, SPNO) DO UPDATE SET CKKCSL = YPDSJB.CKKCSL + excluded.CKKCSL"),
            values);
}

} // namespace

// Type and field widths are checked before the database work begins. Pass keysChecked as true only
// if the product and store have already been looked up. The stock is booked first, so a shortage
// throws before the movement row is written.
void bookMovement(Db &db, const Movement &m, bool keysChecked)
{
    const MovementKind &kind = kindOf(m);
    requireMovement(m);
    atomically(db, [&] {
        if (!keysChecked) {
            requireProduct(db, m.productNo);
            requireStore(db, m.storeNo);
        }
        std::optional<bool> checked;
        bookStock(db, m, kind, refuses(db, kind, checked));
        insertMovements(db, {m});
    });
}

// Books a whole document. All lines are checked before the first is booked, and `kinds` runs
// parallel to `movements` by index. Products and stores are not looked up here, so the caller has
// to do that.
void bookMovements(Db &db, const QList<Movement> &movements)
{
    QList<const MovementKind *> kinds;
    for (const Movement &m : movements) {
        kinds << &kindOf(m);
        requireMovement(m);
    }
    atomically(db, [&] {
        // What this document has already taken from or put into each stock row: a shortage names
        // what the store held before the document.
        QHash<std::pair<QString, QString>, double> booked;
        // Movements that never refuse wait here and are added to their stock rows together, one
        // upsert for up to kRowsPerInsert distinct rows. Each row still gets its movements one by one
        // in the document's order: a row named again, or by a refusing movement, first sends those
        // waiting.
        QList<qsizetype> waiting;
        QSet<std::pair<QString, QString>> waitingKeys;
        std::optional<bool> checked;
        const auto send = [&] {
            addStock(db, movements, kinds, waiting);
            waiting.clear();
            waitingKeys.clear();
        };
        for (qsizetype i = 0; i < movements.size(); ++i) {
            const Movement &m = movements.at(i);
            const std::pair<QString, QString> key{m.storeNo, m.productNo};
            // Goods still waiting for a row must reach it before a refusing movement tests it. If
            // a row holds 0 and +5 is waiting, a later line taking 3 would be refused without this
            // send. It also keeps the keys within one upsert distinct and its size within the
            // limit.
            if (waitingKeys.contains(key) || waiting.size() == detail::kRowsPerInsert)
                send();
            if (refuses(db, *kinds.at(i), checked)) {
                try {
                    bookStock(db, m, *kinds.at(i), true);
                } catch (StockShortage &e) {
                    // Puts back what earlier lines of this document did to the row. With 10 in
                    // stock and two lines of 6, the second finds 4 left and booked holds -6, so 4
                    // - (-6) reports 10. The exception is caught by reference, so the rethrown one
                    // carries the new figure.
                    e.left -= booked.value(key);
                    throw;
                }
            } else {
                waiting << i;
                waitingKeys.insert(key);
            }
            booked[key] += kinds.at(i)->sign * m.quantity;
        }
        // Sends what is still waiting after the last line; without it those quantities would get
        // movement rows but no change in stock.
        send();
        insertMovements(db, movements);
    });
}

// Reads and locks the stock rows of a sale and returns stock, cost price and the open quantity of
// the first open receipt line, each by product number. Call it in the same transaction that books
// the sale, because row locks end with the transaction. A product without a stock row in this
// store is simply absent from the result.
SaleStock lockSaleStock(Db &db, const QString &storeNo, const QStringList &productNos)
{
    SaleStock stock;
    QStringList products = productNos;
    std::sort(products.begin(), products.end());
    products.erase(std::unique(products.begin(), products.end()), products.end());
    if (products.isEmpty())
        return stock;
    // The tolerance comes first because its placeholder sits in the subquery of the select list,
    // ahead of the store and the products.
    QVariantList values{kQuantityEpsilon, storeNo};
    for (const QString &p : std::as_const(products))
        values << p;
    // The lock is taken row by row in the order of the ORDER BY, as lockStock takes it.
    QSqlQuery q = db.exec(QStringLiteral("SELECT S.SPNO, S.CKKCSL, P.CBJG, (SELECT K.SL - K.XSSL FROM JHDMXB K WHERE "
                                         "K.SPNO = S.SPNO AND K.SL - K.XSSL > ? ORDER BY K.MXID LIMIT 1) "
                                         "FROM YPDSJB S JOIN SPB P ON P.SPNO = S.SPNO "
                                         "WHERE S.CKNO = ? AND S.SPNO IN (%1) ORDER BY S.CKNO, S.SPNO")
                              .arg(QStringList(products.size(), QStringLiteral("?")).join(u", "))
                              + db.forUpdateOf(QStringLiteral("S")),
                          values);
    while (q.next()) {
        stock.held.insert(q.value(0).toString(), q.value(1).toDouble());
        stock.cost.insert(q.value(0).toString(), Money::fromDb(q.value(2)));
        // The subquery gives NULL when no receipt line has more than the tolerance left. Such a
        // product gets no oldestOpen entry, which differs from an entry of 0.
        if (!q.value(3).isNull())
            stock.oldestOpen.insert(q.value(0).toString(), q.value(3).toDouble());
    }
    q.finish();
    return stock;
}

// Books a sale from the stock lockSaleStock returned, with one UPDATE for all products. That way
// is open only if every line is a sale from the same store and its product is in `stock`;
// otherwise the lines go through bookMovements.
void bookSaleMovements(Db &db, const QList<Movement> &movements, const SaleStock &stock)
{
    const QString sale = QStringLiteral("销售");
    bool whole = true;
    for (const Movement &m : movements) {
        kindOf(m);
        requireMovement(m);
        // The loop goes on after `whole` turns false, so that the remaining lines are still
        // checked.
        if (m.type != sale || m.storeNo != movements.first().storeNo || !stock.held.contains(m.productNo))
            whole = false;
    }
    if (movements.isEmpty())
        return;
    atomically(db, [&] {
        if (whole) {
            // Each product's stock after the sale's lines, taken one after another as bookMovements takes
            // them (the rows are locked: what lockSaleStock read is what they hold).
            QHash<QString, double> left = stock.held;
            QStringList products;
            for (const Movement &m : movements) {
                double &now = left[m.productNo];
                // With 5 held and two lines of 3, the first leaves 2 and the second fails. The
                // error names 5, the stock before the sale, because stock.held is left unchanged
                // while `left` counts down.
                if (now < m.quantity - kQuantityEpsilon) {
                    if (m.quantity <= kQuantityEpsilon) {
                        whole = false; // a row already below zero: bookMovements books it as it does
                        break;
                    }
                    QString name = m.productName;
                    if (name.trimmed().isEmpty())
                        name = db.scalar(QStringLiteral("SELECT SPNAME FROM SPB WHERE SPNO = ?"), {m.productNo}).toString();
                    throw StockShortage(m.storeNo, m.productNo, name, stock.held.value(m.productNo), m.quantity);
                }
                now -= m.quantity;
                if (!products.contains(m.productNo))
                    products << m.productNo;
            }
            // Nothing has been written up to here, so leaving the loop early can still fall back
            // to bookMovements without undoing anything.
            if (whole) {
                QVariantList values;
                for (const QString &p : std::as_const(products))
                    values << p << stock.held.value(p) << left.value(p);
                values << movements.first().storeNo;
                // The new stock is written as an absolute figure, so each row must still hold
                // exactly what was read. A row that changed or vanished is not updated, the count
                // falls short and the sale is stopped below. The casts give the parameters a
                // numeric type, as VALUES has no column to take it from.
                const int changed = db.execCount(
                    QStringLiteral("WITH V (SPNO, HELD, LEFTNOW) AS (VALUES ")
                        + QStringList(products.size(),
                                      QStringLiteral("(?, CAST(? AS DOUBLE PRECISION), CAST(? AS DOUBLE PRECISION))"))
                              .join(u", ")
                        + QStringLiteral(") UPDATE YPDSJB SET CKKCSL = V.LEFTNOW FROM V WHERE YPDSJB.CKNO = ? "
                                         "AND YPDSJB.SPNO = V.SPNO AND YPDSJB.CKKCSL = V.HELD"),
                    values);
                if (changed != products.size())
                    throw DbError(QStringLiteral("库存已被改动：仓库%1").arg(movements.first().storeNo));
                insertMovements(db, movements, detail::kRowsPerSaleInsert);
                return;
            }
        }
        // bookMovements does not look up stores, so each different store is checked once here.
        QStringList stores;
        for (const Movement &m : movements) {
            if (!stores.contains(m.storeNo)) {
                stores << m.storeNo;
                requireStore(db, m.storeNo);
            }
        }
        bookMovements(db, movements);
    });
}

// Books a sale even where the stock does not cover it and returns what was lacking for each
// product. All lines must be sales from one store, otherwise it throws before booking anything.
QList<Shortfall> bookSaleMovementsBelowZero(Db &db, const QList<Movement> &movements)
{
    const QString sale = QStringLiteral("销售");
    QStringList products;
    for (const Movement &m : movements) {
        kindOf(m);
        requireMovement(m);
        if (m.type != sale || m.storeNo != movements.first().storeNo)
            throw DbError(QStringLiteral("不是同一仓库的销售：%1").arg(m.documentNo));
        if (!products.contains(m.productNo))
            products << m.productNo;
    }
    QList<Shortfall> shortfalls;
    if (movements.isEmpty())
        return shortfalls;
    const QString storeNo = movements.first().storeNo;
    atomically(db, [&] {
        requireStore(db, storeNo);
        // Every product gets its stock row first (at 0), so the rows are locked and read like any sale's.
        db.exec(QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL) VALUES ")
                    + QStringList(products.size(), QStringLiteral("(?, ?, 0)")).join(u", ")
                    + QStringLiteral(" ON CONFLICT (CKNO, SPNO) DO NOTHING"),
                [&] {
                    QVariantList v;
                    for (const QString &p : std::as_const(products))
                        v << storeNo << p;
                    return v;
                }());
        const SaleStock stock = lockSaleStock(db, storeNo, products);
        QHash<QString, double> left = stock.held;
        QHash<QString, double> missing;
        QHash<QString, QString> names;
        for (const Movement &m : movements) {
            // The stock row was created just above, so a product absent from held found no partner
            // in SPB when the two tables were joined.
            if (!stock.held.contains(m.productNo))
                throw DbError(QStringLiteral("商品不存在：%1").arg(m.productNo));
            // With 5 held and lines of 3 and 4, the first lacks nothing and leaves 2; the second
            // lacks 2 and leaves -2. Starting from -1, a line of 3 lacks all 3 and leaves -4, so
            // an old deficit is not counted again as part of this sale.
            double &now = left[m.productNo];
            // What this line lacks: all of it once the row is at or below zero, else what exceeds the rest.
            const double lack = std::min(m.quantity, std::max(0.0, m.quantity - std::max(0.0, now)));
            if (lack > kQuantityEpsilon) {
                missing[m.productNo] += lack;
                names.insert(m.productNo, m.productName);
            }
            now -= m.quantity;
        }
        QVariantList values;
        for (const QString &p : std::as_const(products))
            values << p << stock.held.value(p) << left.value(p);
        values << storeNo;
        // The same guarded write as in bookSaleMovements: the figures in `left` are right only if
        // no row has moved since it was read.
        const int changed = db.execCount(
            QStringLiteral("WITH V (SPNO, HELD, LEFTNOW) AS (VALUES ")
                + QStringList(products.size(),
                              QStringLiteral("(?, CAST(? AS DOUBLE PRECISION), CAST(? AS DOUBLE PRECISION))"))
                      .join(u", ")
                + QStringLiteral(") UPDATE YPDSJB SET CKKCSL = V.LEFTNOW FROM V WHERE YPDSJB.CKNO = ? "
                                 "AND YPDSJB.SPNO = V.SPNO AND YPDSJB.CKKCSL = V.HELD"),
            values);
        if (changed != products.size())
            throw DbError(QStringLiteral("库存已被改动：仓库%1").arg(storeNo));
        insertMovements(db, movements, detail::kRowsPerSaleInsert);
        // Results follow the order in which the products first appear in the sale. Each carries
        // the total lacking over all its lines and the stock after the sale, which may be
        // negative.
        for (const QString &p : std::as_const(products)) {
            if (missing.contains(p))
                shortfalls.append({storeNo, p, names.value(p), missing.value(p), left.value(p)});
        }
    });
    return shortfalls;
}

// Takes goods out of a store under a document in CKDB. The type must be a known one that lowers
// stock: 出样 passes, 入库 is turned away before anything is written.
void spSaveOutStore(Db &db, const QString &documentNo, const QString &productNo, const QString &productName,
                    int quantity, const QString &outType, const QString &movementNo, const QString &storeNo,
                    const QString &operatorNo)
{
    requireKey(documentNo, 15, "出样单号");
    requireWidth(productName, 40, "商品名称");
    requireKey(operatorNo, 3, "操作员");
    if (quantity < 0)
        throw DbError(QStringLiteral("数量无效：%1").arg(quantity));
    const MovementKind *kind = movementKind(outType);
    if (!kind || kind->sign >= 0)
        throw DbError(QStringLiteral("出库方式无效：%1").arg(outType));
    atomically(db, [&] {
        lockStock(db, {{storeNo, productNo}});
        const detail::ProductInfo product = detail::productInfo(db, productNo);
        requireStore(db, storeNo);
        db.exec(QStringLiteral("INSERT INTO CKDB (CKDNO, SPNO, SPNAME, SL, CKFS, CKNO, WLNO, BNNO, CZDATE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, %1)")
                    .arg(db.nowExpr()),
                {documentNo, productNo, productName, quantity, outType, storeNo, movementNo, operatorNo});
        // The unit comes from the product record, as the caller does not supply one. The store was
        // checked above and is looked up again here, since this form of bookMovement checks its
        // keys.
        bookMovement(db, {movementNo, documentNo, productNo, productName, product.unit, double(quantity), storeNo,
                          outType, operatorNo});
    });
}

void spDPCL(Db &db, const QString &movementNo, const QString &inStore, const QString &outStore, double quantity,
            const QString &productNo, const QString &productName, const QString &unit, const QString &operatorNo)
{
    requireQuantity(quantity);
    atomically(db, [&] {
        // Both rows are locked in one call, so transfers from A to B and from B to A at the same
        // time take them in the same order. Locking them one by one in the order of the transfer
        // could leave each waiting for the other.
        lockStock(db, {{inStore, productNo}, {outStore, productNo}});
        requireStore(db, inStore);
        requireStore(db, outStore);
        // Out first: a store cannot pass on what it does not hold, even to itself.
        bookMovement(db, {movementNo, movementNo, productNo, productName, unit, quantity, outStore,
                          QStringLiteral("调出"), operatorNo});
        bookMovement(db, {movementNo, movementNo, productNo, productName, unit, quantity, inStore,
                          QStringLiteral("调入"), operatorNo});
    });
}

// Puts goods from the shelf back into the store: a record in HJTHB and a 退样 movement, which adds
// to stock and creates the stock row if there is none. The store number is checked by
// bookMovement.
void saveShelfReturn(Db &db, const QString &returnNo, const QString &productNo, const QString &productName,
                     int quantity, const QString &movementNo, const QString &storeNo, const QString &operatorNo)
{
    requireKey(returnNo, 15, "退货单号");
    requireWidth(productName, 40, "商品名称");
    requireKey(operatorNo, 3, "操作员");
    if (quantity < 0)
        throw DbError(QStringLiteral("数量无效：%1").arg(quantity));
    atomically(db, [&] {
        lockStock(db, {{storeNo, productNo}});
        const detail::ProductInfo product = detail::productInfo(db, productNo);
        db.exec(QStringLiteral("INSERT INTO HJTHB (THNO, SPNO, SPNAME, SL, BNNO, CZDATE) VALUES (?, ?, ?, ?, ?, %1)")
                    .arg(db.nowExpr()),
                {returnNo, productNo, productName, quantity, operatorNo});
        bookMovement(db, {movementNo, returnNo, productNo, productName, product.unit, double(quantity), storeNo,
                          QStringLiteral("退样"), operatorNo});
    });
}

// Writes off goods against a given receipt. Price and amount are stored as passed and are not
// compared with each other or with the quantity.
void saveLoss(Db &db, const QString &lossNo, const QString &productNo, const QString &productName,
              const QString &unit, double quantity, Money price, Money amount, const QString &receiptNo,
              const QString &movementNo, const QString &storeNo, const QString &operatorNo)
{
    requireKey(lossNo, 15, "报损单号");
    requireKey(receiptNo, 15, "进货单号");
    requireWidth(productName, 40, "商品名称");
    requireWidth(unit, 4, "单位");
    requireKey(operatorNo, 3, "操作员");
    requireQuantity(quantity);
    detail::requireMoney(price, "单价");
    detail::requireMoney(amount, "金额");
    atomically(db, [&] {
        lockStock(db, {{storeNo, productNo}});
        requireProduct(db, productNo);
        db.exec(QStringLiteral("INSERT INTO BSB (BSDNO, SPNO, SPNAME, JLDW, SL, DJ, JE, BNNO, CZRQ) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, %1)")
                    .arg(db.nowExpr()),
                {lossNo, productNo, productName, unit, quantity, price.toDb(), amount.toDb(), operatorNo});
        // The receipt lines are dealt with before the stock. If bookMovement then finds too little
        // in the store, its exception leaves the whole atomically block, with the loss record and
        // the receipt lines in it.
        detail::useReceiptLines(db, receiptNo, productNo, quantity);
        bookMovement(db, {movementNo, lossNo, productNo, productName, unit, quantity, storeNo,
                          QStringLiteral("报损"), operatorNo});
    });
}

} // namespace procs
