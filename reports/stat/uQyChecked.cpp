/*
 * Shows the stock of products with their upper and lower limits, filtered by supplier, category
 * and a radio choice, and marks the products to restock with a tick. params() gathers the three
 * choices for both users of them: bitYesClick, which runs the query through m_run and fills
 * m_model, and BitBtn1Click, which opens the report. The tick is not part of the data; the cell
 * callback set in the constructor derives it from the word in the restocking column.
 */
#include "reports/stat/uQyChecked.h"

#include "core/Application.h"
#include "core/uBaseDataModule.h"
#include "data/procs/ReportProcs.h"
#include "reports/rep/uReportFamily.h"
#include "reports/stat/ResultGrid.h"
#include "reports/stat/StatCommon.h"
#include "reports/stat/StatRun.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Index from 0 of JHBZ in the column list of the constructor, after BPSERIALNO, BPNAME,
// StoreCount, KCMAX and KCMIN at 0 to 4. It must change with the order of that list.
constexpr int kMarkColumn = 5;

// The restocking mark: a 16 pixel wide tick.
QPixmap restockMark()
{
    QPixmap mark(16, 16);
    // A new QPixmap has undefined content, so it is cleared before the tick is drawn.
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 30, 30), 2.5));
    // Since y grows downwards, this is the short stroke down to (6.5, 12); the next line starts at
    // that point and rises to the upper right.
    p.drawLine(QPointF(3, 8.5), QPointF(6.5, 12));
    p.drawLine(QPointF(6.5, 12), QPointF(13, 4));
    return mark;
}

} // namespace

TfrmQyChecked::TfrmQyChecked(QWidget *owner, Db *db)
    : TfrmBase(owner), m_db(db ? *db : appDb()), m_run(std::make_unique<stat::WindowRun>(this, pnBaseHint))
{
    setObjectName(QStringLiteral("frmQyChecked"));
    setWindowTitle(QStringLiteral("库存快速查询"));
    resize(790, 480);
    using K = query::FieldKind;
    m_model = new ResultGridModel({{QStringLiteral("BPSERIALNO"), QStringLiteral("商品编号"), K::Text, {}},
                                   {QStringLiteral("BPNAME"), QStringLiteral("商品名称"), K::Text, {}},
                                   {QStringLiteral("StoreCount"), QStringLiteral("库存数量"), K::Float, {}},
                                   {QStringLiteral("KCMAX"), QStringLiteral("库存上限"), K::Integer, {}},
                                   {QStringLiteral("KCMIN"), QStringLiteral("库存下限"), K::Integer, {}},
                                   {QStringLiteral("JHBZ"), QStringLiteral("是否进货"), K::Text, {}},
                                   {QStringLiteral("CSNAME"), QStringLiteral("厂家"), K::Text, {}},
                                   {QStringLiteral("BZ"), QStringLiteral("备注"), K::Text, {}}},
                                  this);
    // 是否进货 shows the mark for "补货" and nothing otherwise; the word stays as the cell's tip.
    m_model->setCellRole([this](int row, int column, int role) -> QVariant {
        if (column != kMarkColumn)
            return {};
        // The comparison ignores spaces around the stored word; an empty value or another word
        // counts as no restocking.
        const bool restock = m_model->rawValue(row, column).toString().trimmed() == QStringLiteral("补货");
        switch (role) {
        case Qt::DisplayRole:
            // An empty QString is still a valid QVariant, unlike the {} returned for other columns
            // and roles, so this cell has a display text of its own: none.
            return QString();
        case Qt::DecorationRole:
            // The pixmap is painted anew at each request for a marked cell.
            return restock ? QVariant(restockMark()) : QVariant();
        case Qt::ToolTipRole:
            return restock ? QStringLiteral("补货") : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignTop);
        default:
            return {};
        }
    });
    auto *content = new QVBoxLayout(pnBaseHint);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("厂家"), pnBaseHint));
    lcbSupply = stat::makeLookup(pnBaseHint, "lcbSupply");
    top->addWidget(lcbSupply);
    top->addWidget(new QLabel(QStringLiteral("类别"), pnBaseHint));
    lcbSPFL = stat::makeLookup(pnBaseHint, "lcbSPFL");
    top->addWidget(lcbSPFL);
    // The captions speak of printing, but the choice is the third entry of params() and so goes
    // into the grid's query as well.
    rgtype = stat::makeRadioGroup(pnBaseHint, "rgtype", QString(),
                                  {QStringLiteral("打印全部"), QStringLiteral("打印需进货")}, 0, &m_types);
    top->addWidget(rgtype);
    top->addStretch(1);
    content->addLayout(top);
    dgChecked = stat::makeGrid(pnBaseHint, "dgChecked", m_model);
    content->addWidget(dgChecked, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bitYes = stat::makeButton(pnBaseHint, "bitYes", QStringLiteral("确定"));
    BitBtn1 = stat::makeButton(pnBaseHint, "BitBtn1", QStringLiteral("打印"));
    bitExit = stat::makeButton(pnBaseHint, "bitExit", QStringLiteral("退出"));
    for (QPushButton *b : {bitYes, BitBtn1, bitExit})
        buttons->addWidget(b);
    content->addLayout(buttons);
    connect(bitYes, &QPushButton::clicked, this, &TfrmQyChecked::bitYesClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmQyChecked::BitBtn1Click);
    connect(bitExit, &QPushButton::clicked, this, &TfrmQyChecked::bitExitClick);

    FormCreate();
    // Both boxes get this extra entry besides the rows of their tables. The key zzz is handed on
    // like a real code, so it must not be used for a supplier or category.
    const QPair<QString, QString> all{QStringLiteral("zzz"), QStringLiteral("所有")};
    // Read from m_db, so a window opened on another connection offers the suppliers and categories
    // of that one.
    stat::fillLookup(lcbSupply, m_db, QStringLiteral("SELECT CSNO, CSNAME FROM CSB ORDER BY CSNO DESC"), {all});
    stat::fillLookup(lcbSPFL, m_db, QStringLiteral("SELECT FLNO, FLNAME FROM SPFLB ORDER BY FLNO DESC"), {all});
}

QStringList TfrmQyChecked::params() const
{
    // The order is supplier, category, radio choice; both callers pick the values by position with
    // at(0), at(1) and at(2).
    return {stat::lookupKey(lcbSupply), stat::lookupKey(lcbSPFL), stat::itemCode(m_types)};
}

// The unique_ptr to WindowRun is destroyed here, where StatRun.h makes the type complete.
TfrmQyChecked::~TfrmQyChecked() = default;

stat::StatRun &TfrmQyChecked::statRun() const
{
    return m_run->statRun();
}

void TfrmQyChecked::done(int result)
{
    // While holdClose() returns true the base's done() is not called, so the window stays.
    if (!m_run->holdClose(result))
        TfrmBase::done(result);
}

// On a worker (every product's stock of a large shop takes a few hundred milliseconds); a cancelled
// run leaves the grid as it was, a failed one empties it.
void TfrmQyChecked::bitYesClick()
{
    // params() is evaluated when the lambda is created, before the run starts, so the worker holds
    // its own copy of the choices and does not read the combo boxes or radio buttons.
    if (auto rows = m_run->run(
            m_db, [p = params()](Db &db) { return procs::spSelChecked(db, p.at(0), p.at(1), p.at(2)); },
            [this] { m_model->clear(); }))
        m_model->setRows(std::move(*rows));
}

void TfrmQyChecked::BitBtn1Click()
{
    try {
        // The choices are read again for the report, which gets them and the connection but not
        // the rows in the grid. It therefore follows the inputs as they are now, even if bitYes
        // was not pressed.
        const QStringList p = params();
        TfrmRepkckscx report(&m_db, this);
        report.setParams(p.at(0), p.at(1), p.at(2));
        report.preview();
    } catch (const std::exception &e) {
        app::reportError(e);
    }
}

void TfrmQyChecked::bitExitClick()
{
    close();
}
