/*
 * Takes the payment for the sale open in a till window: cash, other tenders or both, with the
 * change kept current while the cashier types. Accepted tenders gather in m_tenderLines, and the
 * cash box is refilled with what they leave; splitPayment joins the two for the change, the save,
 * the receipt texts and the drawer. Saving goes to the server, or to the offline journal when the
 * till is offline or loses its connection on the way. Printing follows the save and must come
 * before the till is cleared, because receipts read the till's grid and this window's fields.
 */
#include "sales/PaymentWindow.h"

#include "core/EditHelpers.h"
#include "core/Look.h"
#include "core/Settings.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/dm/uDM.h"
#include "data/procs/StoreCard.h"
#include "reports/engine/Printing.h"
#include "reports/rep/uRepSell.h"
#include "sales/OfflineSelling.h"
#include "sales/SaleSave.h"
#include "sales/SellsReceipt.h"
#include "sales/TillReceipt.h"
#include "sales/TillWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace sales {

namespace {

// The label belongs to the parent widget, and its object name lets findChild reach it. The style
// sheet sets the colour alone; size and weight come from the font.
QLabel *amountLabel(QWidget *parent, const char *name, const QString &color, bool sunken)
{
    auto *l = new QLabel(QStringLiteral("0.00"), parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setPixelSize(26);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(color));
    if (sunken) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
    }
    return l;
}

// The till's clock at the moment of printing, in the configured short date format; the stored sale
// is not asked for its time.
QString today()
{
    return QDate::currentDate().toString(settings::shortDateFormat());
}

} // namespace

// The sale's total is read from the till once, here, and m_payment derives the due amount from it.
// FormCreate must follow buildControls, since it fills the widgets built there.
PaymentWindow::PaymentWindow(TillWindow &till, QWidget *owner)
    : TfrmBase(owner), m_till(&till), m_payment(till.saleTotal())
{
    resize(560, 360);
    buildControls();
    FormCreate();
}

void PaymentWindow::buildControls()
{
    QFont big = font();
    big.setPixelSize(26);
    big.setBold(true);
    auto *layout = new QVBoxLayout(pnBaseHint);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);

    auto caption = [&](const QString &text) {
        auto *l = new QLabel(text, pnBaseHint);
        l->setFont(big);
        return l;
    };
    pnTotalMoney = amountLabel(pnBaseHint, "pnTotalMoney", QStringLiteral("blue"), false);
    lbFalseMoney = amountLabel(pnBaseHint, "lbFalseMoney", QStringLiteral("red"), true);
    lbPayMoney = amountLabel(pnBaseHint, "lbPayMoney", QStringLiteral("red"), true);
    edTrueMoney = new QLineEdit(pnBaseHint);
    edTrueMoney->setObjectName(QStringLiteral("edTrueMoney"));
    edTrueMoney->setFont(big);
    edTrueMoney->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: blue; }")
                                   .arg(look::colour(look::Colour::EntryField).name()));
    edits::installNumericKeyFilter(edTrueMoney);

    grid->addWidget(caption(QStringLiteral("总 金 额：")), 0, 0);
    grid->addWidget(pnTotalMoney, 0, 1);
    grid->addWidget(caption(QStringLiteral("应收金额：")), 1, 0);
    grid->addWidget(lbFalseMoney, 1, 1);
    grid->addWidget(caption(QStringLiteral("元")), 1, 2);
    grid->addWidget(caption(QStringLiteral("实收金额：")), 2, 0);
    grid->addWidget(edTrueMoney, 2, 1);
    grid->addWidget(caption(QStringLiteral("元")), 2, 2);
    grid->addWidget(caption(QStringLiteral("找    零：")), 3, 0);
    grid->addWidget(lbPayMoney, 3, 1);
    grid->addWidget(caption(QStringLiteral("元")), 3, 2);

    // Other tenders: choose, type the amount and the reference, F2 adds the line.
    auto *tenderRow = new QHBoxLayout;
    cbTender = new QComboBox(pnBaseHint);
    cbTender->setObjectName(QStringLiteral("cbTender"));
    edTenderMoney = new QLineEdit(pnBaseHint);
    edTenderMoney->setObjectName(QStringLiteral("edTenderMoney"));
    edits::installNumericKeyFilter(edTenderMoney);
    edTenderRef = new QLineEdit(pnBaseHint);
    edTenderRef->setObjectName(QStringLiteral("edTenderRef"));
    edTenderRef->setPlaceholderText(QStringLiteral("卡号后四位或交易单号"));
    bitAddTender = new QPushButton(QStringLiteral("添加付款[F2]"), pnBaseHint);
    bitAddTender->setObjectName(QStringLiteral("bitAddTender"));
    tenderRow->addWidget(new QLabel(QStringLiteral("付款方式："), pnBaseHint));
    tenderRow->addWidget(cbTender);
    tenderRow->addWidget(new QLabel(QStringLiteral("金额："), pnBaseHint));
    tenderRow->addWidget(edTenderMoney);
    tenderRow->addWidget(new QLabel(QStringLiteral("凭证号："), pnBaseHint));
    tenderRow->addWidget(edTenderRef, 1);
    tenderRow->addWidget(bitAddTender);
    layout->addLayout(tenderRow);
    sgTenders = new QTableWidget(0, 3, pnBaseHint);
    sgTenders->setObjectName(QStringLiteral("sgTenders"));
    sgTenders->setHorizontalHeaderLabels({QStringLiteral("付款方式"), QStringLiteral("金额"), QStringLiteral("凭证号")});
    sgTenders->horizontalHeader()->setStretchLastSection(true);
    // The table only mirrors m_tenderLines and is rewritten by showTenderLines, so an edit made in
    // a cell would never reach the payment.
    sgTenders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTenders->setFocusPolicy(Qt::NoFocus);
    sgTenders->setMaximumHeight(110);
    layout->addWidget(sgTenders);

    cbPrintCheck = new QCheckBox(QStringLiteral("打印票据"), pnBaseHint);
    cbPrintCheck->setObjectName(QStringLiteral("cbPrintCheck"));
    // A starting value; FormCreate replaces it with what the isPrint variable says.
    cbPrintCheck->setChecked(true);
    layout->addWidget(cbPrintCheck);

    QFont buttonFont(QStringLiteral("隶书"));
    buttonFont.setPixelSize(24);
    buttonFont.setBold(true);
    auto *buttons = new QHBoxLayout;
    bitPrint = new QPushButton(QStringLiteral("存盘Enter"), pnBaseHint);
    bitPrint->setObjectName(QStringLiteral("bitPrint"));
    bitPrint->setFont(buttonFont);
    bitPrint->setMinimumHeight(48);
    bitClose = new QPushButton(QStringLiteral("退出ESC"), pnBaseHint);
    bitClose->setObjectName(QStringLiteral("bitClose"));
    bitClose->setFont(buttonFont);
    buttons->addWidget(bitPrint, 2);
    buttons->addWidget(bitClose, 1);
    layout->addLayout(buttons);

    // Never shown by this window: it holds the text of the receipt that PrintSellsText last built.
    mmPrintData = new QPlainTextEdit(pnBaseHint);
    mmPrintData->setObjectName(QStringLiteral("mmPrintData"));
    mmPrintData->hide();

    // Cash, print box and buttons come first and the other tenders last, so a sale paid in cash
    // alone is finished without tabbing through the tender fields.
    setTabOrder(edTrueMoney, cbPrintCheck);
    setTabOrder(cbPrintCheck, bitPrint);
    setTabOrder(bitPrint, bitClose);
    setTabOrder(bitClose, cbTender);
    setTabOrder(cbTender, edTenderMoney);
    setTabOrder(edTenderMoney, edTenderRef);
    setTabOrder(edTenderRef, bitAddTender);
    connect(bitAddTender, &QPushButton::clicked, this, [this] { bitAddTenderClick(); });

    connect(edTrueMoney, &QLineEdit::textChanged, this, [this] { edTrueMoneyChange(); });
    // Enter in the cash box does not save; it moves the focus on to the save button.
    connect(edTrueMoney, &QLineEdit::returnPressed, this, [this] { edTrueMoneyKeyDown(); });
    connect(bitPrint, &QPushButton::clicked, this, [this] { bitPrintClick(); });
    connect(bitClose, &QPushButton::clicked, this, [this] { bitCloseClick(); });
}

// Reads the settings and tenders through the till's sourceDb, which offline is the till's
// snapshot, so the window also opens while the server is away.
void PaymentWindow::FormCreate()
{
    TfrmBase::FormCreate();
    cbPrintCheck->setChecked(printCheckFromSysVariable(sysVariableRow(m_till ? m_till->sourceDb() : appDb(), QStringLiteral("isPrint"))));
    try {
        m_tenders = readTenders(m_till ? m_till->sourceDb() : appDb());
    } catch (const DbError &) {
        // Without the tender table the window takes cash only, as it always did.
        m_tenders.clear();
    }
    // Cash is left out of the list because it has its own box and splitPayment adds it. m_tenders
    // itself keeps the full list for names and checks. The tender's code travels as item data,
    // where bitAddTenderClick reads it.
    for (const Tender &t : offeredTenders(m_tenders, m_till ? m_till->kind() : TillKind::Retail)) {
        if (t.code != kCashTender)
            cbTender->addItem(t.name, t.code);
    }
    pnTotalMoney->setText(m_payment.totalText());
    lbFalseMoney->setText(m_payment.dueText());
    edTrueMoney->setText(lbFalseMoney->text());
    edTrueMoneyChange();
    // The cashier starts from the exact amount: typing replaces it, Enter accepts it.
    edTrueMoney->setFocus();
    edTrueMoney->selectAll();
}

// The base handler sees each key first, including the three handled here: Esc leaves, F2 adds the
// typed tender, F3 takes back the last one added.
bool PaymentWindow::FormKeyDown(QKeyEvent *event)
{
    TfrmBase::FormKeyDown(event);
    if (event->key() == Qt::Key_Escape) {
        bitCloseClick();
        return true;
    }
    if (event->key() == Qt::Key_F2) {
        bitAddTenderClick();
        return true;
    }
    if (event->key() == Qt::Key_F3) {
        bitDelTenderClick();
        return true;
    }
    return false;
}

// Builds the split afresh on each call from the accepted lines plus the given cash; nothing is
// cached, so the change shown, the saved split and the drawer decision follow the same rules. With
// 100.00 due, a 60.00 card line and 50.00 cash, the tendered sum is 110.00 and the change 10.00.
SplitPayment PaymentWindow::splitPayment(Money cash) const
{
    SplitPayment split(m_till ? m_till->kind() : TillKind::Retail, m_payment.due(), m_tenders);
    QList<TenderLine> lines = m_tenderLines;
    // No cash means no cash line, rather than a line of zero.
    if (!cash.isZero())
        lines.append({QString::fromUtf16(kCashTender), cash, QString()});
    split.setLines(lines);
    return split;
}

// Tries the typed tender on a copy of the list and takes the copy over only after every check has
// passed, so a refusal leaves the accepted lines and the typed fields as they were.
void PaymentWindow::bitAddTenderClick()
{
    if (m_saving || m_saved || cbTender->currentIndex() < 0)
        return;
    const auto amount = Money::parse(edTenderMoney->text());
    // The zero standing in for an unreadable amount goes no further: the verdict below becomes
    // BadAmount and the line is refused.
    TenderLine line{cbTender->currentData().toString(), amount.value_or(Money()), edTenderRef->text().trimmed()};
    // Offline a stored-value card cannot be taken: its balance is kept on the server.
    if (offline::Selling::instance().isOffline()) {
        if (const auto refused = offline::Selling::tenderRefusal(line.code)) {
            ui::info(this, *refused);
            cbTender->setFocus();
            return;
        }
    }
    // Checked without the cash, which is why Short is an acceptable verdict: a 60.00 card line
    // against 100.00 due leaves 40.00 for the cash box.
    SplitPayment split(m_till ? m_till->kind() : TillKind::Retail, m_payment.due(), m_tenders);
    QList<TenderLine> lines = m_tenderLines;
    lines.append(line);
    split.setLines(lines);
    const TenderVerdict verdict = amount ? split.check() : TenderVerdict::BadAmount;
    // Short is what the cash still pays; anything else is refused here already.
    if (verdict != TenderVerdict::Ok && verdict != TenderVerdict::Short) {
        ui::info(this, split.message(verdict));
        edTenderMoney->setFocus();
        edTenderMoney->selectAll();
        return;
    }
    // Comes after the local checks, so the server is asked about a card only for a line that is
    // otherwise acceptable.
    if (line.code == kStoredValueTender) {
        if (const QString refusal = storeCardRefusal(line); !refusal.isEmpty()) {
            ui::info(this, refusal);
            edTenderRef->setFocus();
            edTenderRef->selectAll();
            return;
        }
    }
    m_tenderLines = lines;
    showTenderLines();
    edTenderMoney->clear();
    edTenderRef->clear();
    // The cash pays what the other tenders leave.
    const Money rest = m_payment.due() - split.tendered();
    // The cash box gets the remainder, 40.00 in the example above, and never a negative amount.
    edTrueMoney->setText(rest.isNegative() ? Money().toString() : rest.toString());
    edTrueMoney->setFocus();
    edTrueMoney->selectAll();
}

// Returns the message for the cashier, or an empty string when the card can pay. A database error
// also becomes a message, so the line is not added when the balance could not be read.
QString PaymentWindow::storeCardRefusal(const TenderLine &line)
{
    // The card's balance lives on the server (offline the card was refused already); the sale's save
    // takes the amount in its own transaction and refuses it again should another till have paid
    // with the card meanwhile.
    if (line.reference.isEmpty())
        return QStringLiteral("请输入或刷储值卡卡号！");
    std::optional<Money> balance;
    try {
        balance = procs::storeCardBalance(appDb(), line.reference);
    } catch (const DbError &e) {
        return QStringLiteral("读取储值卡余额失败：%1").arg(e.text());
    }
    if (!balance)
        return QStringLiteral("该储值卡不存在，请重新刷卡！");
    // Kept so that showTenderLines can show the balance beside the card; it is the figure from
    // this reading and is not lowered by the lines in the window.
    m_cardBalances.insert(line.reference, *balance);
    // m_tenderLines does not hold the new line yet, so its amount is added to what earlier lines
    // take from the same card. With a balance of 50.00 and 30.00 already entered, another 25.00
    // makes 55.00 and is refused.
    if (line.amount + takenFromStoreCard(m_tenderLines, line.reference) > *balance)
        return QStringLiteral("储值卡余额不足，余额为%1元！").arg(balance->toString());
    return QString();
}

// Takes back the line added last, whichever row the cashier has in mind, and raises the cash box
// by its amount: with 100.00 due, removing a single 60.00 line turns 40.00 cash back into 100.00.
// Does nothing during or after a save.
void PaymentWindow::bitDelTenderClick()
{
    if (m_saving || m_saved || m_tenderLines.isEmpty())
        return;
    m_tenderLines.removeLast();
    showTenderLines();
    Money other;
    for (const TenderLine &l : std::as_const(m_tenderLines))
        other += l.amount;
    const Money rest = m_payment.due() - other;
    edTrueMoney->setText(rest.isNegative() ? Money().toString() : rest.toString());
    edTrueMoney->setFocus();
    edTrueMoney->selectAll();
}

// Rewrites all rows from m_tenderLines. A code that m_tenders does not know is shown as the code
// itself.
void PaymentWindow::showTenderLines()
{
    sgTenders->setRowCount(int(m_tenderLines.size()));
    for (int r = 0; r < m_tenderLines.size(); ++r) {
        const TenderLine &l = m_tenderLines.at(r);
        QString name = l.code;
        for (const Tender &t : std::as_const(m_tenders)) {
            if (t.code == l.code)
                name = t.name;
        }
        sgTenders->setItem(r, 0, new QTableWidgetItem(name));
        sgTenders->setItem(r, 1, new QTableWidgetItem(l.amount.toString()));
        // The balance is appended to a copy for display; the reference in the line, which goes
        // into the save, stays as entered.
        QString reference = l.reference;
        if (l.code == kStoredValueTender && m_cardBalances.contains(l.reference))
            reference += QStringLiteral("  余额%1").arg(m_cardBalances.value(l.reference).toString());
        sgTenders->setItem(r, 2, new QTableWidgetItem(reference));
    }
    // Needed even though the callers set the cash box next: QLineEdit sends textChanged only when
    // the text really differs, and the change depends on the lines as well as on the cash.
    edTrueMoneyChange();
}

// What the customer gave altogether, for the receipts and the till's display: the typed text in a
// cash-only sale, otherwise the sum of the other tenders and the cash, where unreadable cash
// counts as zero.
QString PaymentWindow::handedText() const
{
    if (m_tenderLines.isEmpty())
        return edTrueMoney->text();
    return splitPayment(Money::parse(edTrueMoney->text()).value_or(Money())).tendered().toString();
}

// Empty for a cash-only sale, which then prints without a list of tenders.
QStringList PaymentWindow::tenderTexts() const
{
    if (m_tenderLines.isEmpty())
        return {};
    // Printed from the very rows the save stores, so a receipt never tells another story than XSFKB.
    return tenderReceiptTexts(splitPayment(Money::parse(edTrueMoney->text()).value_or(Money())).stored(), m_tenders);
}

// Runs on each edit of the cash box and after each change of the tender lines. In a split, cash
// that does not parse or fails checkCash shows zero change until it is corrected.
void PaymentWindow::edTrueMoneyChange()
{
    if (m_tenderLines.isEmpty()) {
        lbPayMoney->setText(m_payment.changeText(edTrueMoney->text()));
        return;
    }
    // With other tenders the change is what all of them give beyond the amount due, paid in cash.
    const auto cash = Money::parse(edTrueMoney->text());
    lbPayMoney->setText(cash && checkCash(edTrueMoney->text()) == CashVerdict::Ok ? splitPayment(*cash).change().toString()
                                                                                : Money().toString());
}

void PaymentWindow::edTrueMoneyKeyDown()
{
    if (edTrueMoney->text().isEmpty())
        edTrueMoney->setFocus();
    else
        bitPrint->setFocus();
}

// Reads the amounts, stores the sale, prints, then closes the window and clears the till. Each
// failure before the sale is stored ends at one place, which reports it and leaves the window open
// for another try; a failure after that point can only affect the paper.
void PaymentWindow::bitPrintClick()
{
    // One sale is stored once: a press while a save runs, or after it succeeded, does nothing.
    if (m_saving || m_saved || !m_till)
        return;
    // Set before the save starts. The add and delete handlers test the same flag, so the tender
    // lines cannot change under a running save.
    m_saving = true;
    bitPrint->setEnabled(false);

    TfrmDM *dm = TfrmDM::instance();
    SaveResult result;
    // The two amounts are read once, here; the save works on the typed sale.
    // With other tenders an empty cash box is no cash.
    const QString cashText = !m_tenderLines.isEmpty() && edTrueMoney->text().trimmed().isEmpty() ? QStringLiteral("0")
                                                                                               : edTrueMoney->text();
    const EnteredAmounts entered = readAmounts(lbFalseMoney->text(), cashText);
    // Refused amounts take the same way out as a failed save, without a document being built.
    if (entered.refusal)
        result = *entered.refusal;
    else if (dm) {
        SaleDocument doc = m_till->saleDocument(entered.due, entered.handed);
        if (!m_tenderLines.isEmpty()) {
            // Other tenders with the cash: the save checks that they pay the sale, change from cash only.
            const SplitPayment split = splitPayment(entered.handed);
            // The document is made again because the handed amount must cover all tenders: a 60.00
            // card line and 50.00 cash give 110.00 handed, where the first document had 50.00.
            doc = m_till->saleDocument(entered.due, split.tendered());
            doc.split = split;
        }
        offline::Selling &selling = offline::Selling::instance();
        if (selling.isOffline()) {
            result = selling.saveOffline(doc);
        } else {
            result = saveSale(appDb(), *dm, doc, m_till->saleSaver());
            // Nothing was stored and the server stays away: the till goes on selling into its journal.
            // (An unknown commit outcome is not such a case: that sale may be stored.)
            if (result.status == SaveStatus::ConnectionLost && selling.available() && !appDb().reconnect()) {
                // The till stays offline even if the journal refuses this sale, so the next press
                // goes straight to saveOffline.
                selling.setOffline(true);
                result = selling.saveOffline(doc);
            }
        }
    }
    if (!result.saved()) {
        m_saving = false;
        bitPrint->setEnabled(true);
        // An unknown outcome keeps the sale here: the next press looks the number up before saving.
        ui::info(this, result.status == SaveStatus::Failed && !result.amountMessage.isEmpty() ? result.amountMessage
                                                                                             : saveMessage(result));
        return;
    }
    // Not reset in this window, and the save button stays disabled: from here on the sale cannot
    // be stored a second time.
    m_saved = true;
    m_saving = false;
    m_till->recalledSaleStored();

    // The sale is committed: whatever the printer does now, it stays stored exactly once.
    QString printError;
    // Offline the variables come from the till's snapshot, and the sale bill (which reads the stored sale
    // from the server) gives way to the text receipt.
    const bool offline = m_till->isOffline();
    // "0" prints the text receipt and "1" the sale bill; with another value neither is printed,
    // though a configured roll printer is still called for the drawer.
    QString mode = sysVariable(m_till->sourceDb(), m_till->kind() == TillKind::Retail ? QStringLiteral("RetailPrintMode")
                                                                                      : QStringLiteral("BatchPrintMode"));
    if (offline && mode == u"1")
        mode = QStringLiteral("0");
    // With a roll printer the text receipt goes there and cash opens its drawer; the sale bill stays a page.
    const RollPrinterSettings roll = readRollPrinterSettings(m_till->sourceDb());
    const bool receiptOnRoll = roll.configured() && mode == u"0";
    try {
        if (mode == u"0" && !receiptOnRoll)
            PrintSellsText(result.saleNo);
        else if (mode == u"1")
            PrintSellsBill(result.saleNo);
    } catch (const std::exception &e) {
        printError = QString::fromUtf8(e.what());
        // An empty text would read as success further down, so an exception without a message gets
        // one.
        if (printError.isEmpty())
            printError = QStringLiteral("打印机无响应");
    }
    bool rollRefused = false;
    // Called even when no receipt goes to the roll, because printing and opening the drawer are
    // separate answers: with the print box unticked, a cash sale can still open the drawer.
    if (roll.configured())
        rollRefused = !printSaleOnRollPrinter(this, roll,
                                              saleRollReceipt(*m_till, result.saleNo, today(), lbFalseMoney->text(),
                                                              handedText(), lbPayMoney->text(), tenderTexts()),
                                              receiptOnRoll && cbPrintCheck->isChecked(),
                                              m_tenderLines.isEmpty()
                                                  ? isCashPayment(m_till->kind(), edTrueMoney->text())
                                                  : splitPayment(entered.handed).opensDrawer());
    // In quick scan the next customer's first code may come at once: the till shows the saved
    // sale itself, and no box is there to swallow the scan.
    const bool quickScan = m_till && m_till->isQuickScan();
    // A print failure is reported in quick scan too; only the plain success message is left out
    // there, and also when the roll printer call reported failure.
    if (!printError.isEmpty())
        ui::info(this, QStringLiteral("数据保存成功，但票据未能打印！\n%1").arg(printError));
    else if (!rollRefused && !quickScan)
        ui::info(this, saveMessage(SaveStatus::Saved));
    // Copied before the window closes and the till is cleared, since showLastSale needs the
    // figures of the sale just finished. The handed amount is put into Money's own format, or left
    // as typed if it does not parse.
    const QString due = lbFalseMoney->text();
    const auto handedAmount = Money::parse(handedText());
    const QString handed = handedAmount ? handedAmount->toString() : edTrueMoney->text();
    const QString change = lbPayMoney->text();
    close();
    if (m_till) {
        m_till->bitClearClick();
        if (quickScan)
            m_till->showLastSale(due, handed, change);
    }
}

// Closing sends nothing: the tender lines exist only in this window, and adding a card line has
// merely read its balance.
void PaymentWindow::bitCloseClick()
{
    close();
}

// Works from the till's grid, which still holds the sale because bitPrintClick clears the till
// after printing.
void PaymentWindow::PrintSellsText(const QString &saleNo)
{
    // Cleared before the print box is tested, so no earlier receipt text remains when this one is
    // not printed.
    mmPrintData->clear();
    if (!cbPrintCheck->isChecked() || !m_till)
        return;
    TextReceipt r;
    r.kind = m_till->kind();
    r.shopName = UnitName;
    r.shopTel = UnitTel;
    r.customerName = m_till->customerName();
    r.operatorName = CurrentOperatorName;
    r.saleNo = saleNo;
    r.dateText = today();
    r.dueText = lbFalseMoney->text();
    r.handedText = handedText();
    r.changeText = lbPayMoney->text();
    r.tenderTexts = tenderTexts();
    const QStringList lines = sellsTextLines(r, m_till->grid());
    mmPrintData->setPlainText(lines.join(u'\n'));

    printing::Job job;
    job.name = QStringLiteral("receipt");
    job.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    job.render = sellsTextRenderer(lines, r.kind);
    // Remembered before the print run, so an exception from the printer does not lose the lines.
    rememberLastTextReceipt(lines, r.kind, saleNo);
    printing::run(this, printing::Mode::Print, job);
}

// The labels come from the window and the till, while the bill finds the sale itself by its number
// on the server. It therefore needs a sale already stored there, and bitPrintClick switches to
// mode "0" when offline.
void PaymentWindow::PrintSellsBill(const QString &saleNo)
{
    if (!cbPrintCheck->isChecked() || !m_till)
        return;
    SellBillInput in;
    in.kind = m_till->kind();
    in.shopName = UnitName;
    in.shopOther = UnitOther;
    in.shopTel = UnitTel;
    in.customerName = m_till->customerName();
    in.saleNo = saleNo;
    in.dateText = today();
    in.dueText = lbFalseMoney->text();
    in.handedText = handedText();
    in.storeName = m_till->storeName();
    in.salespeople = m_till->grid().distinctOffNames();
    in.operatorName = CurrentOperatorName;
    const SellBillLabels l = sellBillLabels(in);

    // Lives only for this call, so its labels and the XSNO parameter have to be set before
    // print().
    TfrmRepSell bill(&appDb(), this);
    bill.setObjectName(QStringLiteral("frmRepSell"));
    const std::pair<const char *, QString> labels[] = {
        {"lbTitle", l.lbTitle}, {"lbOther", l.lbOther}, {"lbDw", l.lbDw}, {"lbDH", l.lbDH},
        {"lbDate", l.lbDate}, {"lbTel", l.lbTel}, {"lbUpCaseMoney", l.lbUpCaseMoney}, {"lbMoney", l.lbMoney},
        {"lbRemark", l.lbRemark}, {"lbStore", l.lbStore}, {"lbOff", l.lbOff}, {"lbOper", l.lbOper}};
    // Each text is assigned by the name of the label in the report, so the names here must match
    // the report's own.
    for (const auto &[name, text] : labels)
        bill.setLabel(QString::fromLatin1(name), text);
    bill.setParam(QStringLiteral("XSNO"), saleNo);
    bill.print();
}

} // namespace sales
