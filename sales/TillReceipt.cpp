/*
 * Prints the receipt of a stored sale and prints the last one again on F12. The window's texts and
 * grid are gathered into a RollReceipt, which goes to the roll printer in a loop that ends when
 * the printer takes it or the cashier gives up. The last receipt is kept for the life of the
 * program: g_last says which printer had it, and the reprint follows that choice, logging first
 * and printing second.
 */
#include "sales/TillReceipt.h"

#include "core/Log.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "reports/engine/Printing.h"
#include "sales/MemberCard.h"
#include "sales/SellsReceipt.h"
#include "sales/TillAudit.h"
#include "sales/TillWindow.h"

#include <QPageLayout>
#include <QPageSize>

#include <exception>

namespace sales {

namespace {

// Which printer printed the last receipt of this program, and the text receipt's lines.
enum class LastReceipt { None, Roll, Text };
// Decides the path of reprintLastRollReceipt, so it must change together with the remembered
// receipt.
LastReceipt g_last = LastReceipt::None;
QStringList g_lastTextLines;
TillKind g_lastTextKind = TillKind::Retail;
QString g_lastTextSaleNo;

// A reprint is written to the audit log before it prints; false (said to the cashier) when the
// database refuses the row, and then nothing is printed.
bool logReprint(QWidget *parent, const QString &saleNo, const QString &printer)
{
    try {
        tillaudit::writeNow(appDb(), {tillaudit::reprint(saleNo, printer)});
        return true;
    } catch (const DbError &e) {
        applog::error(QStringLiteral("till"), QStringLiteral("reprint of %1 not logged: %2").arg(saleNo, e.text()));
        ui::warning(parent, QStringLiteral("数据库忙，请稍后再试！"));
        return false;
    }
}

} // namespace

void rememberLastTextReceipt(const QStringList &lines, TillKind kind, const QString &saleNo)
{
    // The four values describe one receipt and are replaced together, so that F12 logs the sale
    // number that belongs to the lines it prints.
    g_last = LastReceipt::Text;
    g_lastTextSaleNo = saleNo;
    g_lastTextLines = lines;
    g_lastTextKind = kind;
}

bool isCashPayment(TillKind kind, const QString &handedText)
{
    if (kind == TillKind::Retail)
        return true;
    // Text that is not an amount counts as nothing handed over, like an empty field or 0.
    const std::optional<Money> handed = Money::parse(handedText);
    return handed && !handed->isNegative() && !handed->isZero();
}

RollReceipt saleRollReceipt(const TillWindow &till, const QString &saleNo, const QString &dateText,
                            const QString &dueText, const QString &handedText, const QString &changeText,
                            const QStringList &tenderTexts)
{
    RollReceipt r;
    r.shopName = UnitName;
    r.shopTel = UnitTel;
    r.saleNo = saleNo;
    r.dateText = dateText;
    r.operatorName = CurrentOperatorName;
    r.lines = rollReceiptLines(till.grid());
    if (till.grid().hasMember()) {
        r.memberCardNo = maskedCardNo(till.grid().memberCardNo());
        r.memberSaving = till.grid().memberSaving();
    }
    // A text that cannot be read prints as zero rather than stopping the receipt.
    r.due = Money::parse(dueText).value_or(Money());
    r.handed = Money::parse(handedText).value_or(Money());
    r.change = Money::parse(changeText).value_or(Money());
    r.tenderTexts = tenderTexts;
    return r;
}

bool printSaleOnRollPrinter(QWidget *parent, const RollPrinterSettings &settings, const RollReceipt &receipt,
                            bool printReceipt, bool cash)
{
    if (printReceipt) {
        // Remembered before the first attempt, so F12 can still print it after the cashier has
        // answered no. A job without a receipt leaves the earlier one in place.
        rememberLastRollReceipt(receipt);
        g_last = LastReceipt::Roll;
    }
    for (;;) {
        // An empty reason means the job was taken; each retry sends the same job again, drawer
        // pulse included.
        const QString reason = printOnRollPrinter(settings, printReceipt ? &receipt : nullptr, cash);
        if (reason.isEmpty())
            return true;
        if (!ui::askYesNo(parent, QStringLiteral("数据保存成功，但票据未能打印！\n%1\n是否重新打印？").arg(reason)))
            return false;
    }
}

void reprintLastRollReceipt(QWidget *parent)
{
    if (g_last == LastReceipt::Text) {
        // A copy, because the 重印 heading is put in front of it: a second F12 must not find the
        // first heading in the remembered lines.
        QStringList lines = g_lastTextLines;
        if (!logReprint(parent, g_lastTextSaleNo, QStringLiteral("普通打印机")))
            return;
        lines.prepend(QStringLiteral("                    重印"));
        printing::Job job;
        job.name = QStringLiteral("receipt");
        job.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
        job.render = sellsTextRenderer(lines, g_lastTextKind);
        try {
            printing::run(parent, printing::Mode::Print, job);
        } catch (const std::exception &e) {
            ui::info(parent, QStringLiteral("票据未能重印！\n%1").arg(QString::fromUtf8(e.what())));
        }
        return;
    }
    std::optional<RollReceipt> last = lastRollReceipt();
    const RollPrinterSettings settings = readRollPrinterSettings(appDb());
    if (!last || !settings.configured()) {
        ui::info(parent, QStringLiteral("没有可重印的票据！"));
        return;
    }
    // Logged once ahead of the loop, so repeated attempts at one reprint share one audit row.
    if (!logReprint(parent, last->saleNo, QStringLiteral("票据打印机")))
        return;
    last->reprint = true;
    for (;;) {
        const QString reason = printOnRollPrinter(settings, &*last, false);
        if (reason.isEmpty())
            return;
        if (!ui::askYesNo(parent, QStringLiteral("票据未能重印！\n%1\n是否重新打印？").arg(reason)))
            return;
    }
}

} // namespace sales
