#include "accounts/AccountEntry.h"

#include "data/dm/uDM.h"

namespace accounts {

const LedgerKind &kindOf(Ledger ledger)
{
    static const LedgerKind supplier{Ledger::Supplier,
                                     QStringLiteral("GYSJSWLB"),
                                     QStringLiteral("CSNO"),
                                     QStringLiteral("F"),
                                     {QStringLiteral("贷"), QStringLiteral("借")},
                                     QStringLiteral("数据不全，请重新输入供应商！")};
    static const LedgerKind customer{Ledger::Customer,
                                     QStringLiteral("KHJSWLB"),
                                     QStringLiteral("KHNO"),
                                     QStringLiteral("K"),
                                     {QStringLiteral("借"), QStringLiteral("贷")},
                                     QStringLiteral("数据不全，请重新输入客户！")};
    return ledger == Ledger::Supplier ? supplier : customer;
}

Money continued(Money lastBalance, Money amount, int sideIndex)
{
    return sideIndex == 1 ? lastBalance + amount : lastBalance - amount;
}

QString entryMessage(Ledger ledger, EntryStatus status)
{
    switch (status) {
    case EntryStatus::Saved:
        return QStringLiteral("数据已成功保存！");
    case EntryStatus::NotANumber:
        return QStringLiteral("数据格式不全，请重新输入金额！");
    case EntryStatus::NotPositive:
        return QStringLiteral("金额必须大于零，请重新输入金额！");
    case EntryStatus::NoParty:
        return kindOf(ledger).noPartyText;
    case EntryStatus::NoSerialNumber:
        return QStringLiteral("数据库忙，请稍后再试！");
    case EntryStatus::Failed:
        break;
    }
    return QStringLiteral("网络忙，请稍后重新操作！");
}

EntryResult saveEntry(Db &db, TfrmDM &dm, const EntryDocument &doc)
{
    const LedgerKind &kind = kindOf(doc.ledger);
    EntryResult result;
    const std::optional<Money> amount = Money::parse(doc.amountText);
    if (!amount) {
        result.status = EntryStatus::NotANumber;
        return result;
    }
    // A zero entry changes nothing and a negative one turns the chosen side round; the side says
    // which way the money went.
    if (*amount <= Money()) {
        result.status = EntryStatus::NotPositive;
        return result;
    }
    if (doc.partyNo.trimmed().isEmpty()) {
        result.status = EntryStatus::NoParty;
        return result;
    }
    const int side = doc.sideIndex == 1 ? 1 : 0;
    const Money shown = Money::parse(doc.shownBalance).value_or(Money());

    try {
        Transaction tx(db);
        result.entryNo = dm.GetSerialNo(doc.operatorNo, kind.serialType);
        if (result.entryNo.isEmpty()) {
            result.status = EntryStatus::NoSerialNumber;
            return result;
        }
        const bool ok = doc.ledger == Ledger::Supplier
            ? dm.SaveSupplierAccount(result.entryNo, doc.partyNo, doc.summary, doc.voucherNo, *amount,
                                     kind.sides[side], shown)
            : dm.SaveClientAccount(result.entryNo, doc.partyNo, doc.summary, doc.voucherNo, *amount,
                                   kind.sides[side], shown);
        if (!ok) {
            result.status = EntryStatus::Failed;
            return result;
        }
        // The balance the entry was stored with, computed under the party's lock.
        result.balance = Money::fromDb(
            db.scalar(QStringLiteral("SELECT YE FROM %1 WHERE JSNO = ?").arg(kind.table), {result.entryNo}));
        tx.commit();
        result.status = EntryStatus::Saved;
    } catch (const DbError &e) {
        result.status = EntryStatus::Failed;
        result.error = e.text();
    }
    return result;
}

QString partyLedgerSql(const Db &db, Ledger ledger)
{
    const LedgerKind &kind = kindOf(ledger);
    return QStringLiteral("Select JSNO, ZY, PZHM, DJBH, JF, DF, JD, YE, %1 AS CZRQ From %2 Where %3 = ? "
                          "Order By XH DESC, JSNO DESC")
        .arg(db.dateTimeTextExpr(QStringLiteral("CZRQ")), kind.table, kind.partyColumn);
}

} // namespace accounts
