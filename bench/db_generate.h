#pragma once

#include "core/Db.h"

#include <QDate>
#include <QString>

#include <optional>

// Fills an installed, empty database with a shop's years of business for the database
// benchmarks: the catalogue, goods receipts, retail and wholesale sales with their cost rows,
// movements, stock rows, takings and both ledgers, all consistent with each other (stock is the
// sum of the movements, no receipt line is used beyond its quantity, running balances continue).
namespace benchdb {

struct ShopSize
{
    int products = 20000;
    int stores = 20;
    int suppliers = 200;
    int customers = 100;
    int saleLines = 1000000;
    int receiptLines = 100000; // one receipt line per ten sale lines, at least 1,000
    int years = 3;
    quint32 seed = 20261215;
};

struct GeneratedShop
{
    QDate firstDay;
    QDate lastDay; // the day before the generation day
    qint64 rows = 0;
    double seconds = 0; // time the generation took
};

// Writes everything in one transaction with multi-row INSERTs, then refreshes the planner's
// statistics. The documents' serial numbers are dated in the past, so numbers issued today by
// the procedures never collide with them.
GeneratedShop generateShop(Db &db, const ShopSize &size);

// Opens the benchmark database of config. With reuse, an existing database that holds sales is
// brought up to the current schema and kept (nullopt); otherwise a new one is created and a shop of
// saleLines sale lines (one receipt line per ten, at least 1,000) generated into it.
std::optional<GeneratedShop> openShop(Db &db, const DbConfig &config, int saleLines, bool reuse);

} // namespace benchdb
