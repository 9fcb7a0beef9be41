/*
 * Computes a stock summary between two dates and shows it in a grid that can be trimmed column by
 * column and then printed. The constructor builds the controls and ends with FormCreate, which
 * sets the year limits and the starting dates. bitYesClick checks the dates and has m_run execute
 * the summary, whose rows go into m_model. Removed columns are recorded twice, as hidden in the
 * grid and in the layout returned by jxcLayout(), and printPages hands that layout, the rows and
 * the current widths to the page builder.
 */
#include "reports/stat/uJXC.h"

#include "core/DateText.h"
#include "core/Application.h"
#include "core/Settings.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "data/dm/uDM.h"
#include "data/procs/Period.h"
#include "reports/stat/ResultGrid.h"
#include "reports/stat/StatCommon.h"
#include "reports/stat/StatRun.h"
#include "reports/stat/uRepJXCList.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QSpinBox *makeSpin(QWidget *parent, const char *name, int low, int high)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(low, high);
    return spin;
}

QList<query::Column> jxcColumns()
{
    // Entries are added in index order from 0 to Columns - 1, so a model column has the same
    // number as its entry in ColRemoved and in the printed widths. The text test comes first, then
    // money; a column that is neither becomes a Float.
    QList<query::Column> columns;
    for (int c = 0; c < JxcLayout::Columns; ++c) {
        const query::FieldKind kind = jxc::isTextColumn(c)    ? query::FieldKind::Text
                                      : jxc::isMoneyColumn(c) ? query::FieldKind::Money
                                                              : query::FieldKind::Float;
        columns << query::Column{jxc::columnNames().at(c), jxc::gridTitles().at(c), kind, {}};
    }
    return columns;
}

} // namespace

TfrmJXC::TfrmJXC(QWidget *owner, Db *db)
    : TfrmBase(owner), m_db(db ? *db : appDb()), m_run(std::make_unique<stat::WindowRun>(this, pnBaseHint))
{
    setObjectName(QStringLiteral("frmJXC"));
    setWindowTitle(QStringLiteral("进销存查询--选中一列，按F4可删除该列!"));
    resize(790, 560);

    auto *content = new QVBoxLayout(pnBaseHint);
    auto *top = new QHBoxLayout;
    // The spin box pointers come in by reference, so one call creates the three boxes of a period
    // and sets the window's members to them.
    const auto addPeriod = [&](const QString &caption, QSpinBox *&y, QSpinBox *&m, QSpinBox *&d, const char *yn,
                               const char *mn, const char *dn) {
        top->addWidget(new QLabel(caption, pnBaseHint));
        // These year limits are provisional: FormCreate replaces them before it sets a value.
        y = makeSpin(pnBaseHint, yn, 2003, 2010);
        m = makeSpin(pnBaseHint, mn, 1, 12);
        d = makeSpin(pnBaseHint, dn, 1, 31);
        top->addWidget(y);
        top->addWidget(new QLabel(QStringLiteral("年"), pnBaseHint));
        top->addWidget(m);
        top->addWidget(new QLabel(QStringLiteral("月"), pnBaseHint));
        top->addWidget(d);
        top->addWidget(new QLabel(QStringLiteral("日"), pnBaseHint));
        top->addSpacing(16);
    };
    addPeriod(QStringLiteral("结转起期"), seBegYear, seBegMonth, seBegDay, "seBegYear", "seBegMonth", "seBegDay");
    addPeriod(QStringLiteral("结转止期"), seEndYear, seEndMonth, seEndDay, "seEndYear", "seEndMonth", "seEndDay");
    top->addStretch(1);
    content->addLayout(top);

    m_model = new ResultGridModel(jxcColumns(), this);
    // Tints the background by model column, counted from 0. Hiding a column in the view does not
    // renumber the model, so the colours stay with their columns after a removal.
    m_model->setCellRole([](int, int column, int role) -> QVariant {
        if (role != Qt::BackgroundRole)
            return {};
        if (column == 4 || column == 6)
            return QColor(255, 250, 205);
        if (column == 8 || column == 10 || column == 12)
            return QColor(220, 245, 220);
        if (column == 14)
            return QColor(215, 230, 250);
        return {};
    });
    dgJXC = new QTableView(pnBaseHint);
    dgJXC->setObjectName(QStringLiteral("dgJXC"));
    dgJXC->setModel(m_model);
    dgJXC->setFont(QFont(QStringLiteral("宋体"), 9));
    dgJXC->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With single cells selectable, the current cell names the one column that bitSelClick
    // removes.
    dgJXC->setSelectionBehavior(QAbstractItemView::SelectItems);
    dgJXC->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the user drag the column widths, which printPages reads back from the view.
    dgJXC->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dgJXC->verticalHeader()->setDefaultSectionSize(20);
    for (int c = 0; c < JxcLayout::Columns; ++c)
        dgJXC->setColumnWidth(c, jxc::designWidths().at(size_t(c)));
    content->addWidget(dgJXC, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bitYes = stat::makeButton(pnBaseHint, "bitYes", QStringLiteral("确定"));
    bitPrint = stat::makeButton(pnBaseHint, "bitPrint", QStringLiteral("打印"));
    bitPreview = stat::makeButton(pnBaseHint, "bitPreview", QStringLiteral("预览"));
    bitSel = stat::makeButton(pnBaseHint, "bitSel", QStringLiteral("删除"));
    bitClose = stat::makeButton(pnBaseHint, "bitClose", QStringLiteral("退出"));
    for (QPushButton *b : {bitYes, bitPrint, bitPreview, bitSel, bitClose})
        buttons->addWidget(b);
    content->addLayout(buttons);

    connect(bitYes, &QPushButton::clicked, this, &TfrmJXC::bitYesClick);
    connect(bitPrint, &QPushButton::clicked, this, &TfrmJXC::bitPrintClick);
    connect(bitPreview, &QPushButton::clicked, this, &TfrmJXC::bitPreviewClick);
    connect(bitSel, &QPushButton::clicked, this, &TfrmJXC::bitSelClick);
    connect(bitClose, &QPushButton::clicked, this, &TfrmJXC::bitCloseClick);

    // Has to come last, because it fills the spin boxes created above.
    FormCreate();
}

// Defined here, where StatRun.h is included: the header merely declares WindowRun, and unique_ptr
// needs the complete type to delete it.
TfrmJXC::~TfrmJXC() = default;

stat::StatRun &TfrmJXC::statRun() const
{
    return m_run->statRun();
}

void TfrmJXC::FormCreate()
{
    TfrmBase::FormCreate();
    // The layout lives outside the window and keeps the ColRemoved marks set by bitSelClick, so a
    // new window, whose grid shows its columns again, starts by resetting it.
    JxcLayout &layout = jxcLayout();
    layout.reset();

    // The boxes take every year the shop's receipts and sales reach, not only 2003 to 2010.
    m_years = jxc::yearRange(m_db);
    // Must precede setSpins: a spin box forces a value into its range, so a year beyond 2010 would
    // otherwise be cut to 2010.
    for (QSpinBox *y : {seBegYear, seEndYear})
        y->setRange(m_years.low, m_years.high);

    procs::CheckedDates dates;
    // The data module's dates are used only if it exists and works on this very connection,
    // compared by address. A window opened on another Db reads the dates from that one instead.
    if (TfrmDM *dm = TfrmDM::instance(); dm && &dm->database() == &m_db) {
        dates.beginDate = dm->GetCheckedDate(QStringLiteral("beg"));
        dates.endDate = dm->GetCheckedDate(QStringLiteral("end"));
    } else {
        dates = procs::spGetCheckedDate(m_db);
    }
    setSpins(seBegYear, seBegMonth, seBegDay, dates.beginDate);
    setSpins(seEndYear, seEndMonth, seEndDay, dates.endDate);
}

void TfrmJXC::setSpins(QSpinBox *year, QSpinBox *month, QSpinBox *day, const QString &dateText)
{
    // Text that gives no valid date falls back to today. The year is then clamped to m_years,
    // while month and day are taken over unchanged.
    QDate d = settings::readShortDate(dateText);
    if (!d.isValid())
        d = QDate::currentDate();
    year->setValue(m_years.clamp(d.year()));
    month->setValue(d.month());
    day->setValue(d.day());
}

void TfrmJXC::bitYesClick()
{
    // Stands before the checks below, so a call during a run cannot clear the grid or start a
    // second run.
    if (m_run->running())
        return;
    // The day boxes accept 1 to 31 whatever the month, so a choice such as 31 April can be
    // entered; hence the validity checks that follow.
    const QDate begin = jxc::periodDate(seBegYear->value(), seBegMonth->value(), seBegDay->value());
    const QDate end = jxc::periodDate(seEndYear->value(), seEndMonth->value(), seEndDay->value());
    if (!begin.isValid() || !end.isValid())
        m_model->clear(); // a refused period leaves the grid empty
    // If both dates are bad, just the first is reported, because this branch returns before the
    // second is looked at.
    if (!begin.isValid()) {
        ui::info(this, QStringLiteral("结转起期不是有效日期，请重新输入！"));
        seBegDay->setFocus();
        return;
    }
    if (!end.isValid()) {
        ui::info(this, QStringLiteral("结转止期不是有效日期，请重新输入！"));
        seEndDay->setFocus();
        return;
    }
    // The controls stay still while the window waits; a cancelled run leaves the grid as it was.
    if (auto rows = m_run->run(m_db, [begin, end](Db &db) { return procs::spSelYZJZ(db, begin, end); },
                               [this] { m_model->clear(); }))
        m_model->setRows(std::move(*rows));
}

void TfrmJXC::done(int result)
{
    if (!m_run->holdClose(result))
        TfrmBase::done(result);
}

void TfrmJXC::bitSelClick()
{
    // With no current cell the index is invalid and its column is -1, so nothing is removed.
    const int column = dgJXC->currentIndex().column();
    if (column < 0 || column >= JxcLayout::Columns)
        return;
    // Both marks are needed: the view hides the column on screen and gives it width 0 in
    // printPages, while ColRemoved goes to the page builder with the layout. No method of this
    // class shows a hidden column again.
    dgJXC->setColumnHidden(column, true);
    jxcLayout().ColRemoved.at(size_t(column)) = true;
}

bool TfrmJXC::FormKeyDown(QKeyEvent *event)
{
    // The base handler sees the key first, and its answer is returned for keys other than F4. F4
    // counts as consumed even when no column was removed.
    const bool consumed = TfrmBase::FormKeyDown(event);
    if (event->key() == Qt::Key_F4) {
        bitSelClick();
        return true;
    }
    return consumed;
}

void TfrmJXC::printPages(bool previewOnly)
{
    // A grid that was not filled or has no rows prints nothing and gives no message.
    if (!m_model->isOpen() || m_model->rows().rowCount() == 0)
        return;
    // A hidden column is passed as width 0: widths of 80 and 60 with a hidden column between them
    // become 80, 0, 60.
    std::array<int, JxcLayout::Columns> widths{};
    for (int c = 0; c < JxcLayout::Columns; ++c)
        widths.at(size_t(c)) = dgJXC->isColumnHidden(c) ? 0 : dgJXC->columnWidth(c);
    // The grid is hidden while the pages are made, so both ways out below must show it again.
    dgJXC->setVisible(false);
    try {
        // The callback receives the page form; previewing and printing differ there and in the
        // flag passed along, while the layout, rows and widths are the same.
        runJxcPages(jxcLayout(), m_model->rows(), widths, previewOnly, this, [previewOnly](TfrmRepJXCList &page) {
            if (previewOnly)
                page.preview();
            else
                page.print();
        });
    } catch (const std::exception &e) {
        // Shown again before the error is reported, so the message does not appear over a window
        // without its grid.
        dgJXC->setVisible(true);
        app::reportError(e);
        return;
    }
    dgJXC->setVisible(true);
}

void TfrmJXC::bitPrintClick()
{
    printPages(false);
}

void TfrmJXC::bitPreviewClick()
{
    printPages(true);
}

void TfrmJXC::bitCloseClick()
{
    close();
}
