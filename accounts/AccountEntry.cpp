#include "accounts/AccountEntry.h"

#include "core/Log.h"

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

QString outOfRangeText()
{
    return QStringLiteral("金额超出范围，请重新输入金额！");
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
    case EntryStatus::OutOfRange:
        return outOfRangeText();
    case EntryStatus::NoParty:
        return kindOf(ledger).noPartyText;
    case EntryStatus::NoSerialNumber:
        return QStringLiteral("数据库忙，请稍后再试！");
    case EntryStatus::ConnectionLost:
        return QStringLiteral("数据库连接中断，本单未保存，请稍后重新存盘！");
    case EntryStatus::Unknown:
        return QStringLiteral("数据库连接中断，无法确定本单是否已保存！");
    case EntryStatus::Failed:
        break;
    }
    return QStringLiteral("网络忙，请稍后重新操作！");
}

QString entryMessage(Ledger ledger, const EntryResult &result)
{
    if (result.status == EntryStatus::Unknown)
        return DocumentSave::unknownMessage(result.entryNo);
    return entryMessage(ledger, result.status);
}

DocumentSave makeEntrySaver(Ledger ledger)
{
    const LedgerKind &kind = kindOf(ledger);
    return DocumentSave(ledger == Ledger::Supplier ? QStringLiteral("付款") : QStringLiteral("收款"),
                        QStringLiteral("SELECT 1 FROM %1 WHERE JSNO = ?").arg(kind.table));
}

EntryResult saveEntry(Db &db, const EntryDocument &doc)
{
    DocumentSave saver = makeEntrySaver(doc.ledger);
    return saveEntry(db, doc, saver);
}

EntryResult saveEntry(Db &db, const EntryDocument &doc, DocumentSave &saver)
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
    const QString side = kind.sides[doc.sideIndex == 1 ? 1 : 0];
    // Nothing typed is stored as an empty text, not as NULL (a null QString binds as NULL).
    const auto typed = [](const QString &text) { return text.isNull() ? QStringLiteral("") : text; };
    const QString summary = typed(doc.summary);
    const QString voucherNo = typed(doc.voucherNo);

    struct NoNumber
    {
        QString text;
    };
    try {
        const DocumentSave::Outcome outcome = saver.run(db, [&]() -> QString {
            // The number is taken inside the transaction: a refused entry leaves no gap.
            QString no;
            try {
                no = procs::spGetSerialNo(db, doc.operatorNo, kind.serialType);
            } catch (const DbError &e) {
                if (e.connectionLost())
                    throw;
                throw NoNumber{e.text()};
            }
            result.entryNo = no;
            procs::postAccountEntry(db, doc.ledger, no, doc.partyNo, summary, voucherNo, *amount, side,
                                    doc.operatorNo);
            return no;
        });
        result.entryNo = outcome.documentNo;
        if (outcome.status == DocumentSave::Unknown) {
            result.status = EntryStatus::Unknown;
            return result;
        }
        // The balance the entry was stored with, computed under the party's lock (also for an
        // earlier entry whose unknown commit was found stored just now).
        result.balance = Money::fromDb(
            db.scalar(QStringLiteral("SELECT YE FROM %1 WHERE JSNO = ?").arg(kind.table), {result.entryNo}));
        result.status = EntryStatus::Saved;
    } catch (const NoNumber &e) {
        result.status = EntryStatus::NoSerialNumber;
        result.error = e.text;
    } catch (const MoneyOverflow &e) {
        // The party's balance continued by the amount leaves money's range: the transaction was
        // rolled back as it unwound.
        result.status = EntryStatus::OutOfRange;
        result.error = QString::fromUtf8(e.what());
    } catch (const DbError &e) {
        result.status = e.connectionLost() ? EntryStatus::ConnectionLost : EntryStatus::Failed;
        result.error = e.text();
    }
    if (!result.saved())
        applog::warning(QStringLiteral("accounts"), QStringLiteral("%1 entry for %2 not saved: %3")
                                                        .arg(kind.table, doc.partyNo, result.error));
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
