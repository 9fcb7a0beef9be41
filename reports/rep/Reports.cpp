/*
 * Maps report class names to functions that construct the matching report, so a window can pick
 * its report by a string. The table is built once, on first use, and then only read; creation and
 * the name listing both work from it, so a listed name can also be created.
 */
#include "reports/rep/Reports.h"

#include <functional>
#include <map>

namespace reports {
namespace {

using Factory = std::function<std::unique_ptr<TfrmBaseReport>(Db *, QObject *)>;

template <class Report>
Factory make()
{
    return [](Db *db, QObject *owner) { return std::make_unique<Report>(db, owner); };
}

// A report becomes reachable by name through an entry here, and its key has to match the caller's
// text exactly, case included. Keys must be unique, as the map keeps just one of two equal keys.
const std::map<QString, Factory> &factories()
{
    static const std::map<QString, Factory> all{
        {QStringLiteral("TfrmRepSell"), make<TfrmRepSell>()},
        {QStringLiteral("TfrmRepXSMX"), make<TfrmRepXSMX>()},
        {QStringLiteral("TfrmRepInStore"), make<TfrmRepInStore>()},
        {QStringLiteral("TfrmRepdbcl"), make<TfrmRepdbcl>()},
        {QStringLiteral("TfrmRepcycl"), make<TfrmRepcycl>()},
        {QStringLiteral("TfrmRephjth"), make<TfrmRephjth>()},
        {QStringLiteral("TfrmRepkhth"), make<TfrmRepkhth>()},
        {QStringLiteral("TfrmRepgysth"), make<TfrmRepgysth>()},
        {QStringLiteral("TfrmRepBS"), make<TfrmRepBS>()},
        {QStringLiteral("TfrmRepTJQH"), make<TfrmRepTJQH>()},
        {QStringLiteral("TfrmRepStore"), make<TfrmRepStore>()},
        {QStringLiteral("TfrmRepkccx"), make<TfrmRepkccx>()},
        {QStringLiteral("TfrmRepkckscx"), make<TfrmRepkckscx>()},
        {QStringLiteral("TfrmRepSpml"), make<TfrmRepSpml>()},
        {QStringLiteral("TfrmRepSupply"), make<TfrmRepSupply>()},
        {QStringLiteral("TfrmRepyjbb"), make<TfrmRepyjbb>()},
        {QStringLiteral("TfrmRepcsxscx"), make<TfrmRepcsxscx>()},
        {QStringLiteral("TfrmReprxsfx"), make<TfrmReprxsfx>()},
        {QStringLiteral("TfrmRepkhwl"), make<TfrmRepkhwl>()},
        {QStringLiteral("TfrmRepkhsj"), make<TfrmRepkhsj>()},
        {QStringLiteral("TfrmRepcswl"), make<TfrmRepcswl>()},
        {QStringLiteral("TfrmRepsjmx"), make<TfrmRepsjmx>()},
        {QStringLiteral("TfrmRepkhjs"), make<TfrmRepkhjs>()},
        {QStringLiteral("TfrmRepgysjs"), make<TfrmRepgysjs>()},
        {QStringLiteral("TfrmRepOperBala"), make<TfrmRepOperBala>()},
        {QStringLiteral("TfrmRepCZRZ"), make<TfrmRepCZRZ>()},
    };
    return all;
}

} // namespace

// With a non-null owner the report is also that object's Qt child, so the returned pointer must be
// released before the owner is destroyed, or both would delete the report.
std::unique_ptr<TfrmBaseReport> createReport(const QString &className, Db *db, QObject *owner)
{
    const auto it = factories().find(className);
    return it == factories().end() ? nullptr : it->second(db, owner);
}

// Names come out in the map's key order, not as written above: capitals sort before small letters,
// so TfrmRepBS, ninth in the table, comes first.
QStringList reportClassNames()
{
    QStringList names;
    for (const auto &[name, factory] : factories())
        names << name;
    return names;
}

} // namespace reports
