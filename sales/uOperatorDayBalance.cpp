/*
 * Sums a cashier's open takings of a day and records the money handed in. Picking a cashier or
 * moving the date leads to sumTakings, which keeps the result in m_takings and m_byTender and
 * shows it; bitYesClick hands in exactly these two and does not query again. A saved hand-in
 * empties the form and leaves its key in m_lastHandIn, from which bitPrintClick prints the slip.
 */
#include "sales/uOperatorDayBalance.h"

#include "core/Settings.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "sales/DayBalance.h"
#include "reports/rep/uReportFamily.h"
#include "sales/OfflineSelling.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

TfrmOperatorDayBalance::TfrmOperatorDayBalance(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmOperatorDayBalance"));
    setWindowTitle(QStringLiteral("收银员日结"));
    resize(360, 380);
    // FormCreate fills and disables widgets, so they have to exist before it runs.
    buildControls();
    FormCreate();
}

void TfrmOperatorDayBalance::buildControls()
{
    auto *layout = new QVBoxLayout(pnBaseHint);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    dtBalanceDate = new QDateTimeEdit(pnBaseHint);
    dtBalanceDate->setObjectName(QStringLiteral("dtBalanceDate"));
    dtBalanceDate->setCalendarPopup(true);
    dtBalanceDate->setDisplayFormat(settings::shortDateFormat());
    form->addRow(QStringLiteral("缴款日期"), dtBalanceDate);

    lcbOperatorNo = new QComboBox(pnBaseHint);
    lcbOperatorNo->setObjectName(QStringLiteral("lcbOperatorNo"));
    form->addRow(QStringLiteral("收银员"), lcbOperatorNo);

    pnOperatorName = new QLabel(pnBaseHint);
    pnOperatorName->setObjectName(QStringLiteral("pnOperatorName"));
    pnOperatorName->hide();

    pnMoney = new QLabel(QStringLiteral("0.00"), pnBaseHint);
    pnMoney->setObjectName(QStringLiteral("pnMoney"));
    pnMoney->setFrameShape(QFrame::Panel);
    pnMoney->setFrameShadow(QFrame::Sunken);
    form->addRow(QStringLiteral("应缴款额"), pnMoney);

    edTrueMoney = new QLineEdit(pnBaseHint);
    edTrueMoney->setObjectName(QStringLiteral("edTrueMoney"));
    form->addRow(QStringLiteral("实缴款额"), edTrueMoney);

    // Each tender apart: cash is counted (实缴款额), the others are handed in as recorded.
    sgTenders = new QTableWidget(0, 2, pnBaseHint);
    sgTenders->setObjectName(QStringLiteral("sgTenders"));
    sgTenders->setHorizontalHeaderLabels({QStringLiteral("付款方式"), QStringLiteral("应缴款额")});
    sgTenders->horizontalHeader()->setStretchLastSection(true);
    sgTenders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTenders->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(sgTenders);

    auto *buttons = new QHBoxLayout;
    bitYes = new QPushButton(QStringLiteral("缴款"), pnBaseHint);
    bitYes->setObjectName(QStringLiteral("bitYes"));
    bitClose = new QPushButton(QStringLiteral("关闭"), pnBaseHint);
    bitClose->setObjectName(QStringLiteral("bitClose"));
    bitPrint = new QPushButton(QStringLiteral("打印缴款单"), pnBaseHint);
    bitPrint->setObjectName(QStringLiteral("bitPrint"));
    bitPrint->setEnabled(false);
    buttons->addWidget(bitYes);
    buttons->addWidget(bitPrint);
    buttons->addWidget(bitClose);
    layout->addLayout(buttons);

    // activated comes with a choice by the user, even of the entry already shown, and not with
    // setCurrentIndex; choosing the same cashier again therefore sums again.
    connect(lcbOperatorNo, &QComboBox::activated, this, [this] { lcbOperatorNoCloseUp(); });
    // The amount shown is always the chosen day's: moving the date sums that day again.
    connect(dtBalanceDate, &QDateTimeEdit::dateChanged, this, [this] {
        if (lcbOperatorNo->currentIndex() >= 0)
            sumTakings();
    });
    connect(bitYes, &QPushButton::clicked, this, [this] { bitYesClick(); });
    connect(bitClose, &QPushButton::clicked, this, [this] { bitCloseClick(); });
    connect(bitPrint, &QPushButton::clicked, this, [this] { bitPrintClick(); });
}

void TfrmOperatorDayBalance::FormCreate()
{
    TfrmBase::FormCreate();
    bitYes->setEnabled(false);
    try {
        // The name is the visible text and the number the item's data, which sumTakings reads back
        // as the key.
        QSqlQuery q = appDb().exec(QStringLiteral("SELECT BNNO, BNNAME FROM BMAN ORDER BY BNNO"));
        while (q.next())
            lcbOperatorNo->addItem(q.value(1).toString(), q.value(0).toString());
        // A combo box selects its first entry when it is filled; -1 undoes that, so no cashier's
        // takings are summed unasked.
        lcbOperatorNo->setCurrentIndex(-1);
    } catch (const DbError &) {
        // Without the operator list there is nothing to hand in: the window closes as it opens.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
    // This may fire dateChanged, but with no cashier chosen yet the handler does not sum.
    dtBalanceDate->setDateTime(QDateTime::currentDateTime());
}

void TfrmOperatorDayBalance::lcbOperatorNoCloseUp()
{
    if (sumTakings())
        bitYes->setFocus();
}

// Looks the cashier up again, reads the open takings and refreshes the amounts and the table. The
// return value is the state of the 缴款 button, so the caller moves the focus there only when it can
// be pressed.
bool TfrmOperatorDayBalance::sumTakings()
{
    const QString cashierNo = lcbOperatorNo->currentIndex() < 0 ? QString() : lcbOperatorNo->currentData().toString();
    QSqlQuery q = appDb().exec(QStringLiteral("SELECT BNNAME FROM BMAN WHERE BNNO = ?"), {cashierNo});
    if (!q.next()) {
        bitYes->setEnabled(false);
        return false;
    }
    pnOperatorName->setText(q.value(0).toString());
    // Releases the finished lookup before further queries run on the same connection.
    q.finish();
    TfrmDM *dm = TfrmDM::instance();
    m_takings = dm ? dm->ReadCashierTakings(cashierNo, dtBalanceDate->date()) : CashierTakings{};
    // This is the sum over all tenders: with 300.00 in cash and 120.00 by card it reads 420.00,
    // while edTrueMoney below is filled with the 300.00 to be counted.
    pnMoney->setText(m_takings.text());
    try {
        m_byTender = sales::tenderTakings(appDb(), m_takings);
    } catch (const DbError &) {
        // A failed split by tender does not stop the hand-in: the list stays empty and the whole
        // amount is proposed in edTrueMoney.
        m_byTender.clear();
    }
    sgTenders->setRowCount(int(m_byTender.size()));
    for (int r = 0; r < m_byTender.size(); ++r) {
        sgTenders->setItem(r, 0, new QTableWidgetItem(m_byTender.at(r).name));
        sgTenders->setItem(r, 1, new QTableWidgetItem(m_byTender.at(r).due.toString()));
    }
    // The cash is counted; a cashier who took only cash hands in the whole amount as before.
    edTrueMoney->setText(m_byTender.isEmpty() ? pnMoney->text() : sales::cashDue(m_byTender).toString());
    // Compares the text shown, so every amount other than 0.00 enables the button, a negative one
    // included.
    bitYes->setEnabled(pnMoney->text() != u"0.00");
    return bitYes->isEnabled();
}

void TfrmOperatorDayBalance::bitYesClick()
{
    // A hand-in includes every sale of the cashier: none may still wait in this till's offline journal.
    const QString waiting = sales::offline::Selling::instance().dayEndRefusal(m_takings.cashierNo);
    if (!waiting.isEmpty()) {
        ui::info(this, waiting);
        return;
    }
    TfrmDM *dm = TfrmDM::instance();
    // Without a data module there is nothing to save with, which counts as a failed hand-in.
    const sales::HandInStatus status =
        dm ? sales::handIn(*dm, CurrentOperatorNo, m_takings, m_byTender, dtBalanceDate->dateTime(),
                           pnOperatorName->text(), edTrueMoney->text(), &m_lastHandIn)
           : sales::HandInStatus::Failed;
    // Only a saved hand-in clears the form; after any other status the amounts stay, so the entry
    // can be corrected and sent again.
    if (status == sales::HandInStatus::Saved) {
        pnOperatorName->clear();
        pnMoney->clear();
        edTrueMoney->clear();
        bitYes->setEnabled(false);
        // The rows just handed in are forgotten together with the amounts, so a new sum is needed
        // before the next hand-in.
        m_takings = CashierTakings{};
        m_byTender.clear();
        sgTenders->setRowCount(0);
        bitPrint->setEnabled(true);
    }
    ui::info(this, sales::handInMessage(status));
    if (status == sales::HandInStatus::NotANumber)
        edTrueMoney->setFocus();
}

void TfrmOperatorDayBalance::bitPrintClick()
{
    // Nothing has been handed in from this window yet, so there is no slip to print.
    if (m_lastHandIn.isEmpty())
        return;
    // The hand-in is already saved at this point; a printing error is shown as a message and the
    // slip can be printed again.
    try {
        TfrmRepHandIn rep(&appDb(), this);
        rep.setParam(QStringLiteral("no"), m_lastHandIn);
        rep.print();
    } catch (const std::exception &e) {
        ui::info(this, QStringLiteral("缴款单未能打印！\n%1").arg(QString::fromUtf8(e.what())));
    }
}

void TfrmOperatorDayBalance::bitCloseClick()
{
    close();
}
