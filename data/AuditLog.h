#pragma once

#include "core/Db.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The log of people's sensitive actions (CZRZB): who did what, when, from which machine, to which row,
// with the old and new values of the fields that changed. Each row is written inside the transaction of
// the action it records, so a refused action leaves no row. Each row's hash (HX) is the SHA-256 of the
// previous row's hash and its own content; the chain's end (number and hash) is kept in CZRZWB, so a row
// changed, deleted or cut off the end breaks the chain. One statement per row.
namespace audit {

// The actions, as stored in CZRZB.CZLX (the query window filters by them).
namespace action {
inline const QString kPriceChanged = QStringLiteral("改价");
inline const QString kRowAdded = QStringLiteral("新增资料");
inline const QString kRowChanged = QStringLiteral("修改资料");
inline const QString kRowDeleted = QStringLiteral("删除资料");
inline const QString kRightsChanged = QStringLiteral("修改权限");
inline const QString kVariableChanged = QStringLiteral("修改系统变量");
inline const QString kDatabaseInitialised = QStringLiteral("数据库初始化");
inline const QString kLineDeleted = QStringLiteral("删除商品行");
inline const QString kSaleCleared = QStringLiteral("清除销售");
inline const QString kHeldSaleDiscarded = QStringLiteral("删除挂单");
inline const QString kReprint = QStringLiteral("重印小票");
inline const QString kDrawerOpened = QStringLiteral("无销售开钱箱");
inline const QString kDayEnd = QStringLiteral("收银员日结");
inline const QString kStocktakeUpdate = QStringLiteral("盘点更新库存");
inline const QString kMonthEnd = QStringLiteral("月末结转");
inline const QString kRestore = QStringLiteral("恢复数据库");
inline const QString kImport = QStringLiteral("导入数据");
inline const QString kLoginFailed = QStringLiteral("登录失败");
inline const QString kPasswordChanged = QStringLiteral("修改口令");
} // namespace action

// Every action, in the order the query window lists them.
QStringList actions();

struct Entry
{
    QString action;
    QString table;      // the object's table (DXB), e.g. "SPB"
    QString key;        // its key (DXJ), e.g. the product number
    QVariantMap before; // old values of the fields (JZ)
    QVariantMap after;  // new values (XZ)
    // Fields whose old and new values are equal are dropped, unless every field is kept (a row added or
    // deleted shows all of it); secret fields (passwords and their hashes) are always dropped.
    bool keepUnchanged = false;
};

// The machine every row of this process names (the till); rows name the logged-in operator unless
// the caller names another.
QString machineName();

// Makes every refused login write a row (with the operator number typed, never the password).
void recordRefusedLogins();
// Makes every password stored through the data module's one password writer (the password-change
// window and the operator editor) write a row in the same transaction: the operator's number, never
// the password or its hash. The program turns it on at start.
void recordPasswordChanges();

// Writes one row inside the caller's transaction (in a short one of its own when there is none). An
// entry that changes nothing (no field left after dropping unchanged ones, for a change) writes no row
// and returns false. operatorNo empty: the current operator.
bool write(Db &db, const Entry &entry, const QString &operatorNo = {});

// The statement and values write() runs, for callers that fold the row into a batch of their own
// (nullopt when the entry changes nothing).
struct Statement
{
    QString sql;
    QVariantList values;
};
std::optional<Statement> statement(Db &db, const Entry &entry, const QString &operatorNo = {});

// True for a field that holds a secret and never reaches the log (BNPASSWORD and its kin).
bool isSecretField(const QString &field);

// Checks the chain from the first row to the end kept in CZRZWB.
struct Verdict
{
    bool intact = true;
    qint64 rows = 0;
    qint64 brokenRow = 0; // the first row whose hash or number does not follow (0: the end is missing)
    QString reason;       // in the words the set-up tool prints
};
Verdict verify(Db &db);

// SHA-256 of UTF-8 text as 64 lower-case hex digits (libsodium); the chain's hash function.
QString sha256Hex(const QString &text);

} // namespace audit
