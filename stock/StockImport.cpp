#include "stock/StockImport.h"

#include "core/Db.h"
#include "core/Money.h"
#include "data/dm/uDM.h"
#include "stock/MovementSave.h"
#include "stock/Stocktake.h"

#include <QDateTime>

namespace stockimport {

using importing::CheckedRow;
using importing::CheckResult;
using importing::Field;
using importing::FieldType;
using importing::Options;
using importing::Progress;
using importing::WriteResult;

namespace {

enum Column { ProductCol = 0, StoreCol = 1, QuantityCol = 2, PriceCol = 3 };

QString storeOf(const CheckedRow &row, const QString &fallback)
{
    const QString s = row.values.at(StoreCol).toString();
    return s.isEmpty() ? fallback : s;
}

// The store a row names, or the chosen one; a problem when neither exists.
bool checkStore(CheckedRow &row, const QSet<QString> &stores, const QString &fallback)
{
    const QString store = storeOf(row, fallback);
    if (store.isEmpty()) {
        row.problems << QStringLiteral("仓库编码为空，也没有选择仓库");
        return false;
    }
    if (!stores.contains(store)) {
        row.problems << QStringLiteral("仓库“%1”不存在").arg(store);
        return false;
    }
    row.values[StoreCol] = store;
    return true;
}

QSet<QString> storeNumbers(Db &db)
{
    QSet<QString> stores;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CKNO FROM STORE"));
    while (q.next())
        stores.insert(q.value(0).toString());
    return stores;
}

Field field(const char *column, const char *heading, FieldType type, int width, bool required, bool key, QStringList aliases)
{
    return Field{QString::fromLatin1(column), QString::fromUtf8(heading), aliases, type, width, required, key};
}

} // namespace

QList<Field> OpeningStockImporter::fields() const
{
    const auto s = [](const char *a) { return QString::fromUtf8(a); };
    return {field("SPNO", "商品编码", FieldType::Code, 15, true, true, {s("商品编号")}),
            field("CKNO", "仓库编码", FieldType::Code, 3, false, true, {s("仓库编号")}),
            field("SL", "数量", FieldType::Quantity, 0, true, false, {s("期初数量"), s("库存数量"), s("仓库库存数量")}),
            field("DJ", "单价", FieldType::Money, 0, false, false, {s("进价"), s("成本价格")})};
}

void OpeningStockImporter::prepare(const Options &options, CheckResult &result)
{
    m_defaultStore = options.storeNo;
    if (options.supplierNo.isEmpty()
        || !m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM CSB WHERE CSNO = ?"), {options.supplierNo}).toInt())
        result.fileProblems << QStringLiteral("请选择期初库存的供货厂商");
    m_products.clear();
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT SPNO, SPNAME, SPDW, CBJG FROM SPB"));
    while (q.next())
        m_products.insert(q.value(0).toString(), Product{q.value(1).toString(), q.value(2).toString(), q.value(3)});
    m_stores = storeNumbers(m_db);
}

QString OpeningStockImporter::rowKey(const CheckedRow &row) const
{
    return row.values.at(ProductCol).toString() + u'\x1f' + storeOf(row, m_defaultStore);
}

void OpeningStockImporter::checkRow(CheckedRow &row, const Options &, CheckResult &)
{
    const QString productNo = row.values.at(ProductCol).toString();
    const auto product = m_products.constFind(productNo);
    if (product == m_products.cend())
        row.problems << QStringLiteral("商品编码“%1”不存在").arg(productNo);
    checkStore(row, m_stores, m_defaultStore);
    if (row.values.at(QuantityCol).toDouble() <= 0)
        row.problems << QStringLiteral("数量必须大于0");
    if (!row.problems.isEmpty())
        return;
    // An empty price takes the product's cost price.
    if (row.texts.at(PriceCol).trimmed().isEmpty())
        row.values[PriceCol] = Money::fromDb(product->cost).toDb();
    row.action = CheckedRow::Action::Insert;
    row.note = QStringLiteral("入库 %1").arg(row.values.at(StoreCol).toString());
}

WriteResult OpeningStockImporter::write(const CheckResult &checked, const Options &options, const Progress &progress)
{
    WriteResult result;
    if (!checked.ok()) {
        result.error = QStringLiteral("文件中有问题，没有写入任何数据");
        return result;
    }
    stock::ReceiptDocument doc;
    doc.supplierDocNo = QStringLiteral("期初库存");
    doc.supplierNo = options.supplierNo;
    doc.date = QDateTime::currentDateTime();
    doc.remark = QStringLiteral("期初库存导入");
    doc.audit.emplace();
    doc.audit->action = audit::action::kImport;
    doc.audit->table = QStringLiteral("JHDSJB");
    doc.audit->after = {{QStringLiteral("IMPORT"), title()}, {QStringLiteral("INSERTED"), checked.rows.size()},
                        {QStringLiteral("SUPPLIER"), options.supplierNo}};
    QList<int> lines;
    for (const CheckedRow &r : checked.rows) {
        const Product &p = m_products.value(r.values.at(ProductCol).toString());
        doc.lines.append({r.values.at(ProductCol).toString(), p.name, p.unit, Money::fromDb(r.values.at(PriceCol)),
                          r.values.at(QuantityCol).toDouble(), r.values.at(StoreCol).toString()});
        lines << r.line;
    }
    // The receipt is one save: it can be cancelled up to its start, and then it is all or nothing.
    if (progress && !progress(0, doc.lines.size())) {
        result.cancelled = true;
        result.error = QStringLiteral("导入已取消，没有写入任何数据");
        return result;
    }
    const stock::SaveResult saved = stock::saveReceipt(m_db, m_dm, options.operatorNo, doc);
    if (!saved.saved()) {
        result.detail = saved.error;
        result.failedLine = lines.value(saved.refusedLine);
        result.error = saved.status == stock::SaveStatus::NoNumber
                           ? QStringLiteral("数据库忙，请稍后再试！")
                       : result.failedLine > 0 ? QStringLiteral("第%1行被数据库拒绝，没有写入任何数据").arg(result.failedLine)
                                               : QStringLiteral("数据库拒绝了入库单，没有写入任何数据");
        return result;
    }
    if (progress)
        progress(doc.lines.size(), doc.lines.size());
    result.ok = true;
    result.inserted = int(doc.lines.size());
    result.documentNo = saved.number(0);
    return result;
}

QList<Field> StocktakeCountImporter::fields() const
{
    const auto s = [](const char *a) { return QString::fromUtf8(a); };
    return {field("SPNO", "商品编码", FieldType::Code, 15, true, true, {s("商品编号")}),
            field("CKNO", "仓库编码", FieldType::Code, 3, false, true, {s("仓库编号")}),
            field("CKPDSL", "仓库盘点数量", FieldType::Quantity, 0, true, false, {s("盘点数量"), s("数量")})};
}

void StocktakeCountImporter::prepare(const Options &options, CheckResult &result)
{
    m_defaultStore = options.storeNo;
    m_open.clear();
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT CKNO, SPNO FROM YPDSJB WHERE CKGXKCBZ = 0"));
    while (q.next())
        m_open.insert(q.value(0).toString() + u'\x1f' + q.value(1).toString());
    if (m_open.isEmpty())
        result.fileProblems << QStringLiteral("没有待录入的盘点数据，请先初始化盘点数据");
}

QString StocktakeCountImporter::rowKey(const CheckedRow &row) const
{
    return row.values.at(ProductCol).toString() + u'\x1f' + storeOf(row, m_defaultStore);
}

void StocktakeCountImporter::checkRow(CheckedRow &row, const Options &, CheckResult &)
{
    const QString store = storeOf(row, m_defaultStore);
    const QString productNo = row.values.at(ProductCol).toString();
    if (store.isEmpty())
        row.problems << QStringLiteral("仓库编码为空，也没有选择仓库");
    else if (!m_open.contains(store + u'\x1f' + productNo))
        row.problems << QStringLiteral("仓库“%1”没有商品“%2”待录入的盘点记录").arg(store, productNo);
    if (!stocktake::parseCount(row.texts.at(QuantityCol)))
        row.problems << QStringLiteral("盘点数量不能小于0");
    if (!row.problems.isEmpty())
        return;
    row.values[StoreCol] = store;
    row.action = CheckedRow::Action::Update;
    row.note = QStringLiteral("盘点数量");
}

WriteResult StocktakeCountImporter::write(const CheckResult &checked, const Options &options, const Progress &progress)
{
    WriteResult result;
    if (!checked.ok()) {
        result.error = QStringLiteral("文件中有问题，没有写入任何数据");
        return result;
    }
    const qint64 total = checked.rows.size();
    try {
        Transaction tx(m_db);
        qint64 done = 0;
        for (const CheckedRow &r : checked.rows) {
            if (!m_dm.SaveCheckedCount(r.values.at(QuantityCol).toDouble(), r.values.at(ProductCol).toString(),
                                       r.values.at(StoreCol).toString())) {
                result.failedLine = r.line;
                result.error = QStringLiteral("第%1行被数据库拒绝，没有写入任何数据").arg(r.line);
                return result; // the guard rolls back
            }
            if (progress && (++done % 500) == 0 && !progress(done, total)) {
                result.cancelled = true;
                result.error = QStringLiteral("导入已取消，没有写入任何数据");
                return result;
            }
        }
        audit::Entry e;
        e.action = audit::action::kImport;
        e.table = QStringLiteral("YPDSJB");
        e.after = {{QStringLiteral("IMPORT"), title()}, {QStringLiteral("UPDATED"), total}};
        audit::write(m_db, e, options.operatorNo);
        tx.commit();
    } catch (const DbError &e) {
        result = WriteResult{};
        result.detail = e.text();
        result.error = QStringLiteral("数据库拒绝了盘点数据，没有写入任何数据：%1").arg(e.userText());
        return result;
    }
    if (progress)
        progress(total, total);
    result.ok = true;
    result.updated = int(total);
    return result;
}

} // namespace stockimport
