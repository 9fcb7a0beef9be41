#include "sales/SaleSave.h"

#include "core/Gbk.h"
#include "core/Log.h"
#include "data/ColumnWidths.h"
#include "data/dm/uDM.h"
#include "data/procs/Batch.h"
#include "data/procs/Procedures.h"
#include "data/procs/StoreCard.h"
#include "sales/HeldSales.h"
#include "sales/TillLogic.h"

#include <algorithm>
#include <cmath>
#include <QSqlQuery>

namespace sales {

namespace {

// Failures inside the transaction: the Transaction guard rolls back while this unwinds.
struct SaveFailure
{
    SaveStatus status;
    QString text;
};

// Reference columns hold NULL, not an empty text, when no staff member is named.
QVariant keyOrNull(const QString &key)
{
    return key.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(key);
}

// Cut at the column width in GBK bytes, by whole characters (0: the width is unknown, keep all).
QString fit(const QString &text, int width)
{
    return width > 0 ? gbk::leftByWidth(text, width) : text;
}

// Whole cents and not negative: what a till can take in cash.
bool isCash(Money m)
{
    return !m.isNegative() && m.raw() % 100 == 0;
}

} // namespace

Money SaleLine::amount() const
{
    if (labelAmount)
        return *labelAmount;
    // The quantity as exact money, rounded to four decimals (as the grid reads its text).
    if (!(std::fabs(count) <= 9.0e14))
        return Money();
    const long double raw = static_cast<long double>(count) * Money::Scale;
    const Money quantity =
        Money::fromRaw(static_cast<std::int64_t>(raw < 0 ? -std::floor(-raw + 0.5L) : std::floor(raw + 0.5L)));
    return lineAmount(price, rebate, quantity);
}

Money SaleLine::discount() const
{
    const bool belowList = listPrice && *listPrice > price;
    // A scale label's amount is the printed one: no discount unless one was given on the line.
    if (rebate == Money::fromYuan(100) && !belowList)
        return Money();
    SaleLine full = *this;
    full.labelAmount.reset();
    full.rebate = Money::fromYuan(100);
    if (belowList)
        full.price = *listPrice;
    const Money off = full.amount() - amount();
    return off.isNegative() ? Money() : off;
}

QList<SaleLine> saleLines(const SellsGrid &grid)
{
    QList<SaleLine> lines;
    for (int r = 1; r < grid.rowCount() && !grid.cell(r, SellsGrid::ColCode).trimmed().isEmpty(); ++r) {
        SaleLine l;
        l.code = grid.cell(r, SellsGrid::ColCode).trimmed();
        l.name = grid.cell(r, SellsGrid::ColName).trimmed();
        l.price = readAsMoney(grid.cell(r, SellsGrid::ColPrice)).value_or(Money());
        l.rebate = readAsMoney(grid.cell(r, SellsGrid::ColRebate)).value_or(Money());
        l.count = readQuantity(grid.cell(r, SellsGrid::ColCount)).value_or(0);
        l.unit = grid.cell(r, SellsGrid::ColUnit).trimmed();
        l.staffNo = grid.cell(r, SellsGrid::ColOffNo);
        l.labelAmount = grid.labelAmount(r);
        if (const QString list = grid.cell(r, SellsGrid::ColListPrice).trimmed(); !list.isEmpty())
            l.listPrice = readAsMoney(list);
        l.approver = grid.cell(r, SellsGrid::ColApprover).trimmed();
        lines << l;
    }
    return lines;
}

EnteredAmounts readAmounts(const QString &dueText, const QString &handedText)
{
    EnteredAmounts a;
    const auto due = Money::parse(dueText);
    const auto handed = Money::parse(handedText);
    a.due = due.value_or(Money());
    a.handed = handed.value_or(Money());
    SaveResult refusal;
    // A pasted negative or sub-cent amount is refused here, whatever the key filter let through.
    switch (checkCash(handedText)) {
    case CashVerdict::Negative:
        refusal.status = SaveStatus::BadAmount;
        refusal.amountMessage = QStringLiteral("实收金额不能为负数，请重新输入！");
        break;
    case CashVerdict::BelowCent:
        refusal.status = SaveStatus::BadAmount;
        refusal.amountMessage = QStringLiteral("实收金额只能精确到分，请重新输入！");
        break;
    case CashVerdict::Ok:
    case CashVerdict::NotANumber:
        break;
    }
    if (refusal.status == SaveStatus::BadAmount) {
        applog::warning(QStringLiteral("sale"),
                        QStringLiteral("save refused: the amount handed over \"%1\" is negative or finer than a cent")
                            .arg(handedText));
        a.refusal = refusal;
    } else if (!due || !handed) {
        refusal.status = SaveStatus::NotANumber;
        applog::warning(QStringLiteral("sale"), QStringLiteral("save refused: the amount handed over \"%1\" or due \"%2\" "
                                                               "is not a number")
                                                    .arg(handedText, dueText));
        a.refusal = refusal;
    }
    return a;
}

QString saveMessage(SaveStatus status)
{
    switch (status) {
    case SaveStatus::Saved:
        return QStringLiteral("数据保存成功！");
    case SaveStatus::AccountFailed:
        return QStringLiteral("网络忙，请稍后重新操作！");
    case SaveStatus::Shortage:
        return QStringLiteral("库存不足，请修改数量！");
    case SaveStatus::ConnectionLost:
        return QStringLiteral("数据库连接中断，本单未保存，请稍后重新存盘！");
    case SaveStatus::Unknown:
        return QStringLiteral("数据库连接中断，无法确定本单是否已保存！");
    case SaveStatus::BadAmount:
        return QStringLiteral("实收金额有误，请重新输入！");
    case SaveStatus::TooWide:
        return QStringLiteral("数据超长，无法保存，请修改后重新存盘！");
    case SaveStatus::AlreadyStored:
        return QStringLiteral("该销售单已上传！");
    case SaveStatus::NotANumber:
    case SaveStatus::NoSerialNumber:
    case SaveStatus::Failed:
        break;
    }
    return QStringLiteral("数据库忙，请稍后再试！");
}

QString saveMessage(const SaveResult &result)
{
    if (result.status == SaveStatus::Shortage && !result.shortageMessage.isEmpty())
        return result.shortageMessage;
    if ((result.status == SaveStatus::BadAmount || result.status == SaveStatus::TooWide) && !result.amountMessage.isEmpty())
        return result.amountMessage;
    if (result.status == SaveStatus::Unknown)
        return DocumentSave::unknownMessage(result.saleNo);
    return saveMessage(result.status);
}

DocumentSave makeSaleSaver()
{
    return DocumentSave(QStringLiteral("销售单"), QStringLiteral("SELECT 1 FROM XSB WHERE XSNO = ?"));
}

std::optional<QString> sysVariableRow(Db &db, const QString &name)
{
    try {
        QSqlQuery q = db.exec(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = ?"), {name});
        std::optional<QString> value;
        if (q.next())
            value = q.value(0).toString();
        // Read to the end: the connection's cached statement is free for the next save (otherwise
        // PostgreSQL would prepare it again every time).
        q.finish();
        return value;
    } catch (const DbError &) {
    }
    return std::nullopt;
}

QString sysVariable(Db &db, const QString &name)
{
    return sysVariableRow(db, name).value_or(QString());
}

SaveResult saveSale(Db &db, TfrmDM &dm, const SaleDocument &doc)
{
    DocumentSave saver = makeSaleSaver();
    return saveSale(db, dm, doc, saver);
}

SaveResult saveSale(Db &db, TfrmDM &dm, const SaleDocument &doc, DocumentSave &saver)
{
    Q_UNUSED(dm);
    SaveResult result;
    // The window refuses such an amount already (readAmounts); a document built elsewhere is
    // refused here the same way, before anything is written.
    if (!isCash(doc.handed)) {
        result.status = SaveStatus::BadAmount;
        result.amountMessage = doc.handed.isNegative() ? QStringLiteral("实收金额不能为负数，请重新输入！")
                                                       : QStringLiteral("实收金额只能精确到分，请重新输入！");
        applog::warning(QStringLiteral("sale"),
                        QStringLiteral("save refused: the amount handed over %1 is negative or finer than a cent")
                            .arg(doc.handed.toString()));
        return result;
    }
    // Tender lines: they must pay the sale (change only from cash); their sum is the amount handed over.
    const bool split = doc.split && !doc.split->allCash();
    Money handed = doc.handed;
    if (doc.split) {
        const TenderVerdict verdict = doc.split->due() == doc.due ? doc.split->check() : TenderVerdict::Short;
        if (verdict != TenderVerdict::Ok) {
            result.status = SaveStatus::BadAmount;
            result.amountMessage = doc.split->message(verdict);
            applog::warning(QStringLiteral("sale"), QStringLiteral("save refused: tenders: %1").arg(result.amountMessage));
            return result;
        }
        handed = doc.split->tendered();
    }
    const auto amounts = Payment(doc.due).amounts(handed);
    if (!amounts) {
        result.status = SaveStatus::BadAmount;
        return result;
    }

    const bool retail = doc.kind == TillKind::Retail;
    const bool offline = !doc.offlineSaleNo.isEmpty();
    // An offline sale keeps its time; an online one takes the server's.
    const QString soldAt = offline ? QStringLiteral("?") : db.nowExpr();
    // The wholesale till's salesperson is stored trimmed, the retail one as the grid holds it.
    QList<SaleLine> lines = doc.lines;
    if (!retail) {
        for (SaleLine &line : lines)
            line.staffNo = line.staffNo.trimmed();
    }

    // Text wider than its column (in GBK bytes) is refused before anything is written, the same
    // on both engines: PostgreSQL would count characters and SQLite would store it anyway.
    const auto tooWide = [&](const QString &table, const QList<std::pair<QString, QString>> &values) {
        const schema::TooWide w = schema::firstTooWide(table, values);
        if (!w.found())
            return false;
        result.status = SaveStatus::TooWide;
        result.amountMessage = QStringLiteral("“%1”超过%2个字节，无法保存，请修改后重新存盘！").arg(w.value).arg(w.width);
        applog::warning(QStringLiteral("sale"), QStringLiteral("save refused: %1.%2 \"%3\" is wider than %4 bytes")
                                                    .arg(table, w.column, w.value).arg(w.width));
        return true;
    };
    // The wholesale customer's texts come from the customer table, whose columns are wider than
    // the header's: they are cut there (by whole characters) so that such a customer can still buy.
    // What a cashier typed at the retail till is refused instead, so that nothing is lost unseen.
    QString customerName = doc.customerName;
    QString address = doc.address;
    QString phone = doc.phone;
    if (!retail) {
        customerName = fit(customerName, schema::columnWidth(QStringLiteral("XSB"), QStringLiteral("KHNAME")));
        address = fit(address, schema::columnWidth(QStringLiteral("XSB"), QStringLiteral("KHDZ")));
        phone = fit(phone, schema::columnWidth(QStringLiteral("XSB"), QStringLiteral("LXDH")));
    }
    if (tooWide(QStringLiteral("XSB"), {{QStringLiteral("KHNO"), doc.customerNo},
                                        {QStringLiteral("KHNAME"), customerName},
                                        {QStringLiteral("KHDZ"), address},
                                        {QStringLiteral("LXDH"), phone}}))
        return result;
    for (const SaleLine &line : lines) {
        if (tooWide(QStringLiteral("XSMXB"), {{QStringLiteral("SPNO"), line.code},
                                              {QStringLiteral("SPNAME"), line.name},
                                              {QStringLiteral("JLDW"), line.unit},
                                              {QStringLiteral("ZYNO"), line.staffNo}}))
            return result;
    }
    // The stock side in canonical lock order: by product code (one store per sale).
    QList<int> lockOrder;
    for (int i = 0; i < lines.size(); ++i)
        lockOrder << i;
    std::stable_sort(lockOrder.begin(), lockOrder.end(),
                     [&](int a, int b) { return lines.at(a).code < lines.at(b).code; });

    try {
        QStringList entryNos;
        const DocumentSave::Outcome outcome = saver.run(db, [&]() -> QString {
            // The numbers are taken inside the transaction: a failed save leaves no gap. The stock check
            // setting comes back with them, read as the sale is saved, in the same statement.
            std::optional<QString> checkSetting;
            try {
                // Wholesale also the customer account's entries ("K": the amount due, and the payment
                // when something was paid), so that no number is taken after a lock of the document.
                QStringList types{QStringLiteral("X"), QStringLiteral("W")};
                if (offline) {
                    // The sale keeps the number it was made under; a number the server already holds
                    // means an earlier send was stored (its COMMIT cut, or another copy sent it).
                    if (db.scalar(QStringLiteral("SELECT 1 FROM XSB WHERE XSNO = ?"), {doc.offlineSaleNo}).isValid())
                        throw SaveFailure{SaveStatus::AlreadyStored, QStringLiteral("stored already")};
                    types = QStringList{QStringLiteral("W")};
                }
                if (!retail) {
                    types << QStringLiteral("K");
                    if (!std::min(amounts->handed, amounts->due).isZero())
                        types << QStringLiteral("K");
                }
                const QStringList numbers
                    = procs::takeSerialNos(db, doc.operatorNo, types, QStringLiteral("isCheckStore"), &checkSetting);
                if (offline) {
                    result.saleNo = doc.offlineSaleNo;
                    result.movementNo = numbers.at(0);
                    entryNos = numbers.mid(1);
                } else {
                    result.saleNo = numbers.at(0);
                    result.movementNo = numbers.at(1);
                    entryNos = numbers.mid(2);
                }
            } catch (const DbError &e) {
                if (e.connectionLost())
                    throw;
                throw SaveFailure{SaveStatus::NoSerialNumber, e.text()};
            }
            const bool checkStore = isStockChecked(checkSetting.value_or(QString()));

            // The stock rows locked first, in canonical order, and read with the cost prices.
            procs::SaleStock stock;
            if (checkStore) {
                QStringList products;
                for (const SaleLine &line : lines)
                    products << line.code;
                stock = procs::lockSaleStock(db, doc.storeNo, products);
            }

            db.exec(QStringLiteral("INSERT INTO SYYSKB (XSNO, SKDATE, SKMONEY, BNNO, JKFLAG) VALUES (?, %1, ?, ?, 0)")
                        .arg(soldAt),
                    offline ? QVariantList{result.saleNo, doc.soldAt, amounts->takings().toDb(), doc.operatorNo}
                            : QVariantList{result.saleNo, amounts->takings().toDb(), doc.operatorNo});

            // Each line's cost rows are written complete with its own price: the same product may stand
            // on two lines at different prices. Receipt lines are locked in product-code order.
            if (checkStore) {
                QList<procs::SaleCostLine> costLines;
                for (int i : std::as_const(lockOrder)) {
                    const SaleLine &line = lines.at(i);
                    costLines.append({line.code, line.count,
                                      procs::SaleLinePrice{line.name, line.unit, line.staffNo, line.price, line.labelAmount}});
                }
                procs::bookSaleCosts(db, result.saleNo, doc.operatorNo, costLines, &stock);
            }

            const Money received = retail ? amounts->handed : amounts->received();
            db.exec(QStringLiteral("INSERT INTO XSB (XSNO, SPZE, SKZE, BNNO, XSDATE, KHNO, KHNAME, KHDZ, LXDH, KHLX, HYKH) "
                                   "VALUES (?, ?, ?, ?, %1, ?, ?, ?, ?, ?, ?)")
                        .arg(soldAt),
                    [&] {
                        QVariantList v{result.saleNo, amounts->due.toDb(), received.toDb(), doc.operatorNo};
                        if (offline)
                            v << doc.soldAt;
                        v << doc.customerNo << customerName << address << phone
                          << (retail ? QStringLiteral("L") : QStringLiteral("P")) << keyOrNull(doc.memberCardNo);
                        return v;
                    }());

            // The lines in one statement, in the order of the grid.
            if (!lines.isEmpty()) {
                QStringList tuples;
                QVariantList values;
                for (const SaleLine &line : lines) {
                    tuples << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
                    values << result.saleNo << line.code << line.name << line.unit << line.count
                           << line.price.toDb() << line.rate() << line.amount().toDb() << keyOrNull(line.staffNo)
                           << line.discount().toDb() << keyOrNull(line.approver);
                }
                db.exec(QStringLiteral("INSERT INTO XSMXB (XSNO, SPNO, SPNAME, JLDW, SPSL, SPDJ, ZKL, ZJE, ZYNO, ZKJE, ZKSP) "
                                       "VALUES ")
                            + tuples.join(u", "),
                        values);
            }

            if (checkStore) {
                // A shortage names what the store held for this sale, before its own earlier lines of the
                // product.
                QList<procs::Movement> movements;
                for (int i : std::as_const(lockOrder)) {
                    const SaleLine &line = lines.at(i);
                    movements.append({result.movementNo, result.saleNo, line.code, line.name, line.unit, line.count,
                                      doc.storeNo, QStringLiteral("销售"), doc.operatorNo});
                }
                if (offline) {
                    // The goods have left the shop: the sale is stored, and what the store lacked recorded.
                    result.shortfalls = procs::bookSaleMovementsBelowZero(db, movements);
                    for (const procs::Shortfall &f : std::as_const(result.shortfalls))
                        db.exec(QStringLiteral("INSERT INTO TJQHB (XSNO, SPNO, SPNAME, CKNO, QHSL, KCSL, BNNO, CZDATE) "
                                               "VALUES (?, ?, ?, ?, ?, ?, ?, %1)")
                                    .arg(db.nowExpr()),
                                {result.saleNo, f.productNo, f.productName, f.storeNo, f.missing, f.left,
                                 doc.operatorNo});
                } else {
                    procs::bookSaleMovements(db, movements, stock);
                }
            }

            if (!retail) {
                try {
                    procs::spSaveKHSellWL(db, result.saleNo, doc.customerNo, amounts->handed, amounts->due,
                                          doc.operatorNo, entryNos);
                } catch (const DbError &e) {
                    if (e.connectionLost())
                        throw;
                    throw SaveFailure{SaveStatus::AccountFailed, QStringLiteral("spSaveKHSellWL: ") + e.text()};
                }
            }
            // What each tender took, in one statement; an all-cash sale writes none.
            if (split) {
                QStringList tuples;
                QVariantList values;
                int hh = 0;
                for (const StoredTender &t : doc.split->stored()) {
                    tuples << QStringLiteral("(?, ?, ?, ?, ?, ?)");
                    values << result.saleNo << ++hh << t.code << t.taken.toDb() << t.tendered.toDb()
                           << keyOrNull(t.reference);
                }
                db.exec(QStringLiteral("INSERT INTO XSFKB (XSNO, HH, FKNO, FKJE, SFJE, CKHM) VALUES ") + tuples.join(u", "),
                        values);
                // A stored-value card's part leaves the card in the same transaction; a balance that no
                // longer covers it (another till paid with the card meanwhile) refuses the whole sale.
                for (const StoredTender &t : doc.split->stored()) {
                    if (t.code != kStoredValueTender)
                        continue;
                    const procs::CardResult card =
                        procs::takeFromStoreCard(db, t.reference, t.taken, result.saleNo, doc.operatorNo);
                    if (!card.done())
                        throw SaveFailure{SaveStatus::BadAmount, procs::storeCardMessage(card)};
                }
            }
            // A recalled held sale goes with the sale that recalled it, in the same transaction.
            if (doc.heldId > 0)
                held::removeRecalled(db, doc.heldId);
            // The lines deleted before payment: one row of the audit log, last, so that the log's chain
            // end is held for the shortest time.
            if (const auto deleted = doc.deletedLines.entry(QStringLiteral("XSB"), result.saleNo)) {
                if (const auto s = audit::statement(db, *deleted, doc.operatorNo); s && db.execCount(s->sql, s->values) != 1)
                    throw SaveFailure{SaveStatus::Failed, QStringLiteral("audit log: the row was not written")};
            }
            return result.saleNo;
        });
        result.saleNo = outcome.documentNo;
        result.status = outcome.status == DocumentSave::Saved ? SaveStatus::Saved : SaveStatus::Unknown;
        if (result.status == SaveStatus::Unknown)
            result.error = QStringLiteral("commit outcome unknown");
    } catch (const SaveFailure &f) {
        result.status = f.status;
        result.error = f.text;
        if (f.status == SaveStatus::BadAmount)
            result.amountMessage = f.text;
    } catch (const procs::StockShortage &e) {
        result.status = SaveStatus::Shortage;
        result.error = e.text();
        result.shortageMessage = e.message();
    } catch (const DbError &e) {
        result.status = e.connectionLost() ? SaveStatus::ConnectionLost : SaveStatus::Failed;
        result.error = e.text();
    }
    if (result.status != SaveStatus::Saved) {
        applog::write(result.status == SaveStatus::Unknown ? applog::Level::Error : applog::Level::Warning,
                      QStringLiteral("sale"),
                      QStringLiteral("sale %1 by operator %2 not saved (%3): %4")
                          .arg(result.saleNo, doc.operatorNo, saveMessage(result.status), result.error));
    }
    return result;
}

} // namespace sales
