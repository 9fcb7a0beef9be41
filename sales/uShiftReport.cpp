/*
 * Shows one cashier's figures for one day and prints them as an X or a Z report. Choosing a
 * cashier or a date leads to showFigures, which loads m_figures, fills the table and sets the two
 * print buttons; print works from m_figures alone. Both print buttons load the figures again
 * first, so the paper carries the current numbers. A Z report is recorded in the database before
 * it is printed, and without that record it is not printed.
 */
#include "sales/uShiftReport.h"

#include "core/Settings.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "reports/rep/uReportFamily.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

TfrmShiftReport::TfrmShiftReport(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmShiftReport"));
    setWindowTitle(QStringLiteral("收银员交班报表"));
    resize(420, 460);
    // The widgets and their connections must exist before FormCreate fills them and shows the
    // first figures.
    buildControls();
    FormCreate();
}

void TfrmShiftReport::buildControls()
{
    auto *layout = new QVBoxLayout(pnBaseHint);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    dtShiftDate = new QDateEdit(pnBaseHint);
    dtShiftDate->setObjectName(QStringLiteral("dtShiftDate"));
    dtShiftDate->setCalendarPopup(true);
    dtShiftDate->setDisplayFormat(settings::shortDateFormat());
    form->addRow(QStringLiteral("日期"), dtShiftDate);
    lcbOperatorNo = new QComboBox(pnBaseHint);
    lcbOperatorNo->setObjectName(QStringLiteral("lcbOperatorNo"));
    form->addRow(QStringLiteral("收银员"), lcbOperatorNo);

    sgShift = new QTableWidget(0, 3, pnBaseHint);
    sgShift->setObjectName(QStringLiteral("sgShift"));
    sgShift->setHorizontalHeaderLabels({QStringLiteral("项目"), QStringLiteral("笔数"), QStringLiteral("金额")});
    sgShift->horizontalHeader()->setStretchLastSection(true);
    sgShift->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(sgShift);

    auto *buttons = new QHBoxLayout;
    bitPrintX = new QPushButton(QStringLiteral("X报表"), pnBaseHint);
    bitPrintX->setObjectName(QStringLiteral("bitPrintX"));
    bitPrintZ = new QPushButton(QStringLiteral("Z报表"), pnBaseHint);
    bitPrintZ->setObjectName(QStringLiteral("bitPrintZ"));
    bitClose = new QPushButton(QStringLiteral("关闭"), pnBaseHint);
    bitClose->setObjectName(QStringLiteral("bitClose"));
    buttons->addWidget(bitPrintX);
    buttons->addWidget(bitPrintZ);
    buttons->addWidget(bitClose);
    layout->addLayout(buttons);

    connect(lcbOperatorNo, &QComboBox::activated, this, [this] { showFigures(); });
    connect(dtShiftDate, &QDateEdit::dateChanged, this, [this] {
        // Without a chosen cashier a new date has nothing to show.
        if (lcbOperatorNo->currentIndex() >= 0)
            showFigures();
    });
    connect(bitPrintX, &QPushButton::clicked, this, [this] { bitPrintXClick(); });
    connect(bitPrintZ, &QPushButton::clicked, this, [this] { bitPrintZClick(); });
    connect(bitClose, &QPushButton::clicked, this, [this] { close(); });
}

void TfrmShiftReport::FormCreate()
{
    TfrmBase::FormCreate();
    bitPrintX->setEnabled(false);
    bitPrintZ->setEnabled(false);
    try {
        QSqlQuery q = appDb().exec(QStringLiteral("SELECT BNNO, BNNAME FROM BMAN ORDER BY BNNO"));
        while (q.next())
            lcbOperatorNo->addItem(q.value(1).toString(), q.value(0).toString());
    } catch (const DbError &) {
        // The constructor is still running here, so the close is queued and takes effect once the
        // event loop gets to it.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
    // The logged-in cashier's own shift first.
    lcbOperatorNo->setCurrentIndex(lcbOperatorNo->findData(CurrentOperatorNo));
    dtShiftDate->setDate(QDate::currentDate());
    // findData gives -1 when the logged-in operator is not in the list; the table then stays empty
    // until a cashier is chosen.
    if (lcbOperatorNo->currentIndex() >= 0)
        showFigures();
}

void TfrmShiftReport::showFigures()
{
    // The old figures go first, so after a failed query the table is empty and both print buttons
    // are disabled, rather than showing another cashier's or day's numbers.
    m_figures.reset();
    sgShift->setRowCount(0);
    const QString cashierNo = lcbOperatorNo->currentData().toString();
    try {
        m_figures = sales::shiftFigures(appDb(), cashierNo, dtShiftDate->date());
    } catch (const DbError &) {
        ui::info(this, QStringLiteral("数据库忙，请稍后再试！"));
    }
    bitPrintX->setEnabled(m_figures.has_value());
    // X stays available for a closed day, while Z is offered only until the final report has been
    // recorded.
    bitPrintZ->setEnabled(m_figures && !m_figures->finalPrinted);
    if (!m_figures)
        return;
    const reports::DataSet rows = sales::shiftRows(*m_figures, false);
    sgShift->setRowCount(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QVariant count = rows.value(r, QStringLiteral("BS"));
        sgShift->setItem(r, 0, new QTableWidgetItem(rows.value(r, QStringLiteral("XM")).toString()));
        // A row without a count shows an empty cell, not a 0.
        sgShift->setItem(r, 1, new QTableWidgetItem(count.isNull() ? QString() : count.toString()));
        sgShift->setItem(r, 2, new QTableWidgetItem(Money::fromDb(rows.value(r, QStringLiteral("JE"))).toString()));
    }
}

// Needs m_figures to be set, which both callers check. Printing errors leave as exceptions,
// because the two callers word them differently.
void TfrmShiftReport::print(bool final)
{
    TfrmRepShift rep(&appDb(), this);
    rep.setTitle(sales::shiftTitle(final));
    rep.setRows(sales::shiftRows(*m_figures, final));
    rep.print();
}

void TfrmShiftReport::bitPrintXClick()
{
    showFigures();
    // showFigures has already told the user about the database error.
    if (!m_figures)
        return;
    try {
        print(false);
    } catch (const std::exception &e) {
        ui::info(this, QStringLiteral("报表未能打印！\n%1").arg(QString::fromUtf8(e.what())));
    }
}

void TfrmShiftReport::bitPrintZClick()
{
    if (!m_figures)
        return;
    if (!ui::askYesNo(this, QStringLiteral("Z报表每个收银员每天只能打印一次，确定打印吗？")))
        return;
    // The figures as they stand when the day is closed.
    showFigures();
    if (!m_figures)
        return;
    // Cashier and day come from the loaded figures and not from the widgets, so the record matches
    // what is printed.
    const sales::FinalStatus status =
        sales::recordFinal(appDb(), m_figures->cashierNo, m_figures->day, CurrentOperatorNo);
    // The final report may have been recorded elsewhere since the figures were loaded; loading
    // them again brings the buttons up to date.
    if (status != sales::FinalStatus::Recorded) {
        ui::info(this, sales::finalMessage(status));
        showFigures();
        return;
    }
    try {
        print(true);
    } catch (const std::exception &e) {
        // The record stays although the paper failed, and the message says so.
        ui::info(this, QStringLiteral("Z报表已记录，但未能打印！\n%1").arg(QString::fromUtf8(e.what())));
    }
    // Loads the recorded state, which disables the Z button for this cashier and day.
    showFigures();
}
