#pragma once

#include "data/import/Import.h"

#include <QHash>
#include <QSet>

class TfrmDM;

// Stock brought in from files, through the documents that keep stock, movements and their lines
// consistent: the opening stock as one goods receipt from a chosen supplier, and counted quantities
// into the open stocktake.
namespace stockimport {

// 商品编码, 数量, 单价 (empty: the product's cost price), 仓库编码 (empty: the store chosen).
class OpeningStockImporter final : public importing::Importer
{
public:
    OpeningStockImporter(Db &db, TfrmDM &dm) : Importer(db), m_dm(dm) { m_fields = fields(); }
    QString title() const override { return QStringLiteral("期初库存导入"); }
    QList<importing::Field> fields() const override;
    bool hasModes() const override { return false; }
    bool needsSupplier() const override { return true; }
    bool usesStore() const override { return true; }
    // One receipt ("J", with its supplier entry "F" and movement "W") holding every row.
    importing::WriteResult write(const importing::CheckResult &checked, const importing::Options &options,
                                 const importing::Progress &progress = {}) override;

protected:
    void prepare(const importing::Options &options, importing::CheckResult &result) override;
    void checkRow(importing::CheckedRow &row, const importing::Options &options, importing::CheckResult &result) override;
    QString rowKey(const importing::CheckedRow &row) const override;

private:
    struct Product
    {
        QString name;
        QString unit;
        QVariant cost;
    };
    TfrmDM &m_dm;
    QHash<QString, Product> m_products;
    QSet<QString> m_stores;
    QString m_defaultStore;
};

// 商品编码, 仓库编码 (empty: the store chosen), 仓库盘点数量: each row sets the count of a row of
// the open stocktake (initialised and not yet updated).
class StocktakeCountImporter final : public importing::Importer
{
public:
    StocktakeCountImporter(Db &db, TfrmDM &dm) : Importer(db), m_dm(dm) { m_fields = fields(); }
    QString title() const override { return QStringLiteral("盘点数据导入"); }
    QList<importing::Field> fields() const override;
    bool hasModes() const override { return false; }
    bool usesStore() const override { return true; }
    importing::WriteResult write(const importing::CheckResult &checked, const importing::Options &options,
                                 const importing::Progress &progress = {}) override;

protected:
    void prepare(const importing::Options &options, importing::CheckResult &result) override;
    void checkRow(importing::CheckedRow &row, const importing::Options &options, importing::CheckResult &result) override;
    QString rowKey(const importing::CheckedRow &row) const override;

private:
    TfrmDM &m_dm;
    QSet<QString> m_open; // store + '\x1f' + product of every row still open for counting
    QString m_defaultStore;
};

} // namespace stockimport
