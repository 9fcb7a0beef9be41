#include "stock/uAuditingInStore.h"

#include "core/LineGrid.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/dm/uDM.h"
#include "stock/uBaseOtherInput.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kOrderSelect = QStringLiteral(
    "SELECT P.CPSERIALNO, C.CPNO, S.BSNAME, P.BPSERIALNO, B.BPNAME, P.CPUNIT, P.CPCOUNT "
    "FROM COMEINPRODUCTPARTICULAR P JOIN COMEINPRODUCT C ON C.CPSERIALNO = P.CPSERIALNO "
    "JOIN BPRODUCT B ON B.BPSERIALNO = P.BPSERIALNO JOIN BSUPPLY S ON S.BSNO = C.BSNO "
    "WHERE P.AUDITINGFLAG = '0'");
const QString kIncomplete = QStringLiteral("数据不完整，请重新操作！");

QList<QStringList> readRows(QSqlQuery &q)
{
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < 7; ++c)
            row << q.value(c).toString();
        rows << row;
    }
    return rows;
}
} // namespace

TfrmAuditingInStore::TfrmAuditingInStore(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmAuditingInStore"));
    setWindowTitle(QStringLiteral("审核入库单"));
    resize(790, 560);
    auto *root = new QVBoxLayout(pnBaseHint);
    auto *top = new QHBoxLayout;
    root->addLayout(top, 1);

    dgOrder = new QTableView(pnBaseHint);
    dgOrder->setObjectName(QStringLiteral("dgOrder"));
    dgOrder->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgOrder->setSelectionMode(QAbstractItemView::SingleSelection);
    dgOrder->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgOrder->verticalHeader()->hide();
    auto *orders = new QStandardItemModel(0, 7, dgOrder);
    orders->setHorizontalHeaderLabels({QStringLiteral("流水号"), QStringLiteral("单据号"), QStringLiteral("厂商"),
                                       QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("单位"),
                                       QStringLiteral("数量")});
    dgOrder->setModel(orders);
    top->addWidget(dgOrder, 1);

    auto *side = new QGridLayout;
    top->addLayout(side);
    side->addWidget(new QLabel(QStringLiteral("请选择厂商"), pnBaseHint), 0, 0);
    lcbSupply = new QComboBox(pnBaseHint);
    lcbSupply->setObjectName(QStringLiteral("lcbSupply"));
    side->addWidget(lcbSupply, 1, 0);
    auto button = [&](QPushButton *&b, const char *name, const QString &caption, int row) {
        b = new QPushButton(caption, pnBaseHint);
        b->setObjectName(QString::fromLatin1(name));
        side->addWidget(b, row, 0);
    };
    button(bitQuery, "bitQuery", QStringLiteral("查询"), 2);
    button(bitSave, "bitSave", QStringLiteral("保存"), 3);
    button(bitExit, "bitExit", QStringLiteral("退出"), 4);
    button(bitNext, "bitNext", QString(), 5);
    bitNext->hide();
    side->setRowStretch(6, 1);
    bitSave->setEnabled(false);

    sgAuditing = new QTableWidget(2, 8, pnBaseHint);
    sgAuditing->setObjectName(QStringLiteral("sgAuditing"));
    sgAuditing->horizontalHeader()->hide();
    sgAuditing->verticalHeader()->hide();
    sgAuditing->verticalHeader()->setDefaultSectionSize(18);
    // Cells are typed into through the sheet's own key handling, which filters every key.
    sgAuditing->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgAuditing->setSelectionMode(QAbstractItemView::SingleSelection);
    root->addWidget(sgAuditing, 1);

    connect(bitQuery, &QPushButton::clicked, this, [this] { bitQueryClick(); });
    connect(bitSave, &QPushButton::clicked, this, [this] { bitSaveClick(); });
    connect(bitExit, &QPushButton::clicked, this, [this] { close(); });
    connect(bitNext, &QPushButton::clicked, this, [this] { bitNextClick(); });
    connect(dgOrder, &QTableView::doubleClicked, this, [this] { dgOrderDblClick(); });
    connect(sgAuditing, &QTableWidget::currentCellChanged, this, [this] { m_typingRow = m_typingColumn = -1; });
    FormCreate();
}

void TfrmAuditingInStore::FormCreate()
{
    TfrmBase::FormCreate();
    try {
        openOrders();
    } catch (const DbError &) {
        // The window opens with an empty list.
    }
    lcbSupply->clear();
    try {
        QSqlQuery q = appDb().exec(QStringLiteral("SELECT BSNO, BSNAME FROM BSUPPLY ORDER BY BSNO"));
        while (q.next())
            lcbSupply->addItem(q.value(1).toString(), q.value(0).toString());
    } catch (const DbError &) {
    }
    lcbSupply->setCurrentIndex(-1);
    writeHeadings();
}

void TfrmAuditingInStore::writeHeadings()
{
    const QStringList headings{QStringLiteral("流水号"), QStringLiteral("厂商"), QStringLiteral("商品编码"),
                               QStringLiteral("商品名称"), QStringLiteral("单位"), QStringLiteral("数量"),
                               QStringLiteral("单价"), QStringLiteral("金额")};
    for (int c = 0; c < headings.size(); ++c)
        setCell(0, c, headings.at(c));
}

void TfrmAuditingInStore::openOrders()
{
    QSqlQuery q = m_orderSupplier.isEmpty()
                      ? appDb().exec(kOrderSelect + QStringLiteral(" ORDER BY P.BPSERIALNO"))
                      : appDb().exec(kOrderSelect + QStringLiteral(" AND C.BSNO = ? ORDER BY P.BPSERIALNO"),
                                     {m_orderSupplier});
    const QList<QStringList> rows = readRows(q);
    auto *model = static_cast<QStandardItemModel *>(dgOrder->model());
    model->removeRows(0, model->rowCount());
    for (const QStringList &row : rows) {
        QList<QStandardItem *> items;
        for (const QString &text : row)
            items << new QStandardItem(text);
        model->appendRow(items);
    }
}

void TfrmAuditingInStore::bitQueryClick()
{
    m_orderSupplier = lcbSupply->currentIndex() < 0 ? QString() : lcbSupply->currentData().toString();
    openOrders();
}

void TfrmAuditingInStore::dgOrderDblClick()
{
    const QModelIndex current = dgOrder->currentIndex();
    if (!current.isValid())
        return;
    const QString serial = dgOrder->model()->index(current.row(), 0).data().toString();
    // A product listed on two lines: its lines in stored order, the order the save confirms them in.
    QSqlQuery q = appDb().exec(kOrderSelect + QStringLiteral(" AND P.CPSERIALNO = ? ORDER BY P.BPSERIALNO, P.%1")
                                                  .arg(appDb().isSqlite() ? QStringLiteral("rowid") : QStringLiteral("ctid")),
                               {serial});
    const QList<QStringList> rows = readRows(q);
    // A receipt someone else has audited meanwhile leaves the sheet as it was.
    if (rows.isEmpty())
        return;
    sgAuditing->clearContents();
    sgAuditing->setRowCount(int(rows.size()) + 2);
    writeHeadings();
    const int total = int(rows.size()) + 1;
    for (int c = 0; c < 8; ++c)
        setCell(total, c, QString());
    setCell(total, ColPrice, QStringLiteral("合计"));
    setCell(total, ColMoney, QStringLiteral("0"));
    bitSave->setEnabled(true);
    m_loaded = true;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &r = rows.at(i);
        const int row = i + 1;
        setCell(row, ColSerial, r.at(0));
        setCell(row, ColSupplier, r.at(2));
        setCell(row, ColProduct, r.at(3));
        setCell(row, ColName, r.at(4));
        setCell(row, ColUnit, r.at(5));
        setCell(row, ColCount, r.at(6));
        setCell(row, ColPrice, QString());
        setCell(row, ColMoney, QStringLiteral("0"));
    }
    sgAuditing->setCurrentCell(1, ColCount);
}

bool TfrmAuditingInStore::FormKeyDown(QKeyEvent *event)
{
    if (focusWidget() == sgAuditing) {
        sgAuditingKeyPress(event);
        return event->isAccepted();
    }
    return TfrmBase::FormKeyDown(event);
}

// Accepts (consumes) every key the sheet handles or discards; moving keys go on to the grid.
void TfrmAuditingInStore::sgAuditingKeyPress(QKeyEvent *event)
{
    event->ignore();
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    if (!enter && !printable && key != Qt::Key_Backspace)
        return; // arrows, Tab, Home ... move as usual
    event->accept();
    const int row = sgAuditing->currentRow();
    const int column = sgAuditing->currentColumn();
    if (!m_loaded || row < 1 || row > lineRows() || (column != ColCount && column != ColPrice))
        return;
    if (enter) {
        const int total = lineRows() + 1;
        setCell(total, ColMoney, QStringLiteral("0"));
        if (column == ColPrice) {
            const auto quantity = readWholeQuantity(cell(row, ColCount));
            const auto price = Money::parse(cell(row, ColPrice));
            setCell(row, ColMoney, quantity && price ? shortMoneyText(price->times(double(*quantity)))
                                                     : QStringLiteral("0"));
            showTotal();
        }
        if (column == ColCount)
            sgAuditing->setCurrentCell(row, ColPrice);
        else if (row < lineRows())
            sgAuditing->setCurrentCell(row + 1, ColPrice);
        return;
    }
    const QChar typed = key == Qt::Key_Backspace ? QChar(u'\b') : NumericKeyFilter(text.at(0));
    if (typed.isNull())
        return;
    QString value = cell(row, column);
    const bool first = m_typingRow != row || m_typingColumn != column;
    m_typingRow = row;
    m_typingColumn = column;
    if (typed == u'\b')
        value = first ? QString() : value.left(value.size() - 1);
    else
        value = first ? QString(typed) : value + typed;
    setCell(row, column, value);
}

void TfrmAuditingInStore::showTotal()
{
    Money sum;
    for (int r = 1; r <= lineRows(); ++r)
        sum += Money::parse(cell(r, ColMoney)).value_or(Money());
    setCell(lineRows() + 1, ColMoney, shortMoneyText(sum));
}

std::optional<QList<stock::AuditLine>> TfrmAuditingInStore::document() const
{
    QList<stock::AuditLine> doc;
    for (int r = 1; r <= lineRows(); ++r) {
        // The audited quantity is a whole number: "2.5" is refused, not cut to 2.
        const auto quantity = readWholeQuantity(cell(r, ColCount));
        const auto price = Money::parse(cell(r, ColPrice));
        if (!quantity || !price)
            return std::nullopt;
        doc << stock::AuditLine{cell(r, ColSerial), cell(r, ColProduct), *quantity, *price};
    }
    return doc;
}

void TfrmAuditingInStore::bitSaveClick()
{
    const auto doc = document();
    if (!doc) {
        ui::info(this, kIncomplete);
        return;
    }
    const stock::SaveResult result = stock::saveAudit(appDb(), *TfrmDM::instance(), *doc);
    if (result.status == stock::SaveStatus::NoLines) {
        ui::info(this, stock::text::NoLines);
        return;
    }
    if (!result.saved()) {
        ui::info(this, stock::text::NetworkBusy);
        return;
    }
    bitNextClick();
    try {
        openOrders();
    } catch (const DbError &) {
    }
    ui::info(this, stock::text::Saved);
}

void TfrmAuditingInStore::bitNextClick()
{
    ClearEdits();
    for (int r = 1; r < sgAuditing->rowCount(); ++r)
        for (int c = 0; c < 8; ++c)
            setCell(r, c, QString());
    sgAuditing->setRowCount(2);
    sgAuditing->setCurrentCell(1, 0);
    bitSave->setEnabled(false);
    m_loaded = false;
}

int TfrmAuditingInStore::lineRows() const
{
    return m_loaded ? sgAuditing->rowCount() - 2 : 0;
}

QString TfrmAuditingInStore::cell(int row, int column) const
{
    const QTableWidgetItem *item = sgAuditing->item(row, column);
    return item ? item->text() : QString();
}

void TfrmAuditingInStore::setCell(int row, int column, const QString &text)
{
    QTableWidgetItem *item = sgAuditing->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(row == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        sgAuditing->setItem(row, column, item);
    }
    item->setText(text);
}
