#include "stock/uCheckedData.h"

#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"
#include "data/dm/uDM.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmCheckedData::TfrmCheckedData(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmCheckedData"));
    setWindowTitle(QStringLiteral("库存盘点"));
    resize(760, 560);
    buildControls();
    FormCreate();
}

void TfrmCheckedData::buildControls()
{
    auto *layout = new QVBoxLayout(pnBaseHint);

    auto *search = new QHBoxLayout;
    edSerchProductNo = new QLineEdit(pnBaseHint);
    edSerchProductNo->setObjectName(QStringLiteral("edSerchProductNo"));
    bitSerch = new QPushButton(QStringLiteral("查询"), pnBaseHint);
    bitSerch->setObjectName(QStringLiteral("bitSerch"));
    bitSerch->setAutoDefault(false);
    edSerchProductName = new QLineEdit(pnBaseHint);
    edSerchProductName->setObjectName(QStringLiteral("edSerchProductName"));
    edSerchProductName->setReadOnly(true);
    edSerchProductName->setFocusPolicy(Qt::NoFocus);
    search->addWidget(new QLabel(QStringLiteral("商品编码"), pnBaseHint));
    search->addWidget(edSerchProductNo);
    search->addWidget(bitSerch);
    search->addWidget(new QLabel(QStringLiteral("商品名称"), pnBaseHint));
    search->addWidget(edSerchProductName);
    layout->addLayout(search);

    auto *upper = new QGroupBox(QStringLiteral("盘点库存表"), pnBaseHint);
    auto *upperLayout = new QVBoxLayout(upper);
    dbgCheckedData = new QTableView(upper);
    dbgCheckedData->setObjectName(QStringLiteral("dbgCheckedData"));
    dbgCheckedData->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgCheckedData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgCheckedData->horizontalHeader()->setStretchLastSection(true);
    qyCheckedData = new QSqlQueryModel(this);
    qyCheckedData->setObjectName(QStringLiteral("qyCheckedData"));
    dbgCheckedData->setModel(qyCheckedData);
    upperLayout->addWidget(dbgCheckedData);
    layout->addWidget(upper, 3);

    auto *entry = new QHBoxLayout;
    lcbStore = new QComboBox(pnBaseHint);
    lcbStore->setObjectName(QStringLiteral("lcbStore"));
    edProductNo = new QLineEdit(pnBaseHint);
    edProductNo->setObjectName(QStringLiteral("edProductNo"));
    edProductName = new QLineEdit(pnBaseHint);
    edProductName->setObjectName(QStringLiteral("edProductName"));
    edProductName->setReadOnly(true);
    edProductName->setFocusPolicy(Qt::NoFocus);
    edCount = new QLineEdit(pnBaseHint);
    edCount->setObjectName(QStringLiteral("edCount"));
    entry->addWidget(new QLabel(QStringLiteral("仓库"), pnBaseHint));
    entry->addWidget(lcbStore);
    entry->addWidget(new QLabel(QStringLiteral("商品编码"), pnBaseHint));
    entry->addWidget(edProductNo);
    entry->addWidget(edProductName);
    entry->addWidget(new QLabel(QStringLiteral("盘点数量"), pnBaseHint));
    entry->addWidget(edCount);
    layout->addLayout(entry);

    auto *lower = new QGroupBox(QStringLiteral("临时盘点表"), pnBaseHint);
    auto *lowerLayout = new QVBoxLayout(lower);
    sgCheckedData = new QTableWidget(lower);
    sgCheckedData->setObjectName(QStringLiteral("sgCheckedData"));
    sgCheckedData->setColumnCount(4);
    sgCheckedData->horizontalHeader()->hide();
    sgCheckedData->verticalHeader()->hide();
    sgCheckedData->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgCheckedData->setSelectionMode(QAbstractItemView::SingleSelection);
    sgCheckedData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lowerLayout->addWidget(sgCheckedData);
    layout->addWidget(lower, 2);

    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, pnBaseHint);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(bitDelete, "bitDelete", QStringLiteral("删除"));
    button(bitClear, "bitClear", QStringLiteral("清除"));
    button(bitSave, "bitSave", QStringLiteral("保存"));
    button(bitUpdate, "bitUpdate", QStringLiteral("更新库存"));
    button(bitClose, "bitClose", QStringLiteral("退出"));
    layout->addLayout(buttons);

    connect(edSerchProductNo, &QLineEdit::returnPressed, this, [this] { bitSerchClick(); });
    connect(bitSerch, &QPushButton::clicked, this, [this] { bitSerchClick(); });
    connect(edProductNo, &QLineEdit::returnPressed, this, [this] { edProductNoKeyDown(); });
    connect(edCount, &QLineEdit::returnPressed, this, [this] { edCountKeyDown(); });
    connect(bitDelete, &QPushButton::clicked, this, [this] { bitDeleteClick(); });
    connect(bitClear, &QPushButton::clicked, this, [this] { bitClearClick(); });
    connect(bitSave, &QPushButton::clicked, this, [this] { bitSaveClick(); });
    connect(bitUpdate, &QPushButton::clicked, this, [this] { bitUpdateClick(); });
    connect(bitClose, &QPushButton::clicked, this, [this] { bitCloseClick(); });
    onExit(lcbStore, [this] { lcbStoreExit(); });
}

void TfrmCheckedData::FormCreate()
{
    TfrmBase::FormCreate();
    ReloadStocktakeList();
    try {
        QSqlQuery q = appDb().exec(QStringLiteral("select * from store  order by ckno"));
        while (q.next())
            lcbStore->addItem(q.value(QStringLiteral("CKNAME")).toString(), q.value(QStringLiteral("CKNO")).toString());
    } catch (const DbError &) {
        // Without stores the list stays empty; counts can still be listed but find no rows.
    }
    lcbStore->setCurrentIndex(-1);
    showCountList();
}

QString TfrmCheckedData::chosenStore() const
{
    return lcbStore->currentIndex() < 0 ? QString() : lcbStore->currentData().toString();
}

void TfrmCheckedData::ReloadStocktakeList()
{
    const QStringList headings = {QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("库存数量"),
                                  QStringLiteral("盘点数量"), QStringLiteral("损益数量"), QStringLiteral("盘点日期")};
    qyCheckedData->clear();
    Db &db = appDb();
    QSqlQuery q(db.handle());
    const QString sql = QStringLiteral("SELECT Y.SPNO, S.SPNAME, Y.CKKCSL, Y.CKPDSL, Y.CKGXKCL, %1 AS CKPDDATE "
                                       "FROM YPDSJB Y JOIN SPB S ON S.SPNO = Y.SPNO WHERE Y.CKNO = ? ORDER BY Y.SPNO")
                            .arg(db.dateTimeTextExpr(QStringLiteral("Y.CKPDDATE")));
    bool ok = q.prepare(sql);
    if (ok) {
        q.addBindValue(chosenStore());
        ok = q.exec();
    }
    if (!ok) {
        ui::info(this, QStringLiteral("数据库忙，请稍后再操作！"));
        m_closing = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    qyCheckedData->setQuery(std::move(q));
    while (qyCheckedData->canFetchMore())
        qyCheckedData->fetchMore();
    for (int i = 0; i < headings.size(); ++i)
        qyCheckedData->setHeaderData(i, Qt::Horizontal, headings.at(i));
}

void TfrmCheckedData::lcbStoreExit()
{
    ReloadStocktakeList();
}

void TfrmCheckedData::edProductNoKeyDown()
{
    TfrmDM *dm = TfrmDM::instance();
    if (dm && dm->FindProduct(edProductNo->text().trimmed())) {
        edProductName->setText(dm->ProductName);
        return;
    }
    ui::info(this, QStringLiteral("商品代码录入信息有误，请重新录入！"));
    focusAndSelect(edProductNo);
}

void TfrmCheckedData::edCountKeyDown()
{
    const std::optional<double> quantity = stocktake::parseCount(edCount->text());
    if (!quantity) {
        ui::info(this, QStringLiteral("数据有误，请重新输入！"));
        focusAndSelect(edCount);
        return;
    }
    // A line without a product number would end the list for every scan and hide the lines after it.
    if (edProductNo->text().trimmed().isEmpty()) {
        ui::info(this, QStringLiteral("商品代码录入信息有误，请重新录入！"));
        focusAndSelect(edProductNo);
        return;
    }
    const int at = m_counts.add(edProductNo->text().trimmed(), edProductName->text(), *quantity, chosenStore());
    showCountList();
    sgCheckedData->selectRow(at + 1);
    ClearEdits();
    edProductNo->setFocus();
}

void TfrmCheckedData::bitDeleteClick()
{
    edProductNo->setFocus();
    if (!m_counts.remove(sgCheckedData->currentRow() - 1))
        return;
    showCountList();
    sgCheckedData->selectRow(1);
}

void TfrmCheckedData::bitClearClick()
{
    ClearEdits();
    m_counts.clear();
    showCountList();
    sgCheckedData->selectRow(1);
    edProductNo->setFocus();
}

QWidget *TfrmCheckedData::showBusy(QProgressBar **bar)
{
    auto *busy = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint);
    busy->setObjectName(QStringLiteral("frmProgress"));
    busy->setWindowTitle(QStringLiteral("进度"));
    busy->setFixedSize(200, 70);
    auto *layout = new QVBoxLayout(busy);
    layout->addWidget(new QLabel(QStringLiteral("进度"), busy));
    auto *progress = new QProgressBar(busy);
    progress->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: red; }"));
    progress->setRange(0, 0); // busy until the work reports its size
    layout->addWidget(progress);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        busy->move(screen->availableGeometry().center() - QPoint(100, 35));
    busy->show();
    busy->repaint();
    if (bar)
        *bar = progress;
    return busy;
}

void TfrmCheckedData::bitSaveClick()
{
    TfrmDM *dm = TfrmDM::instance();
    if (!dm)
        return;
    std::unique_ptr<QWidget> busy(showBusy(nullptr));
    const stocktake::SaveResult result = stocktake::saveCounts(*dm, m_counts.lines());
    if (result.status == stocktake::SaveResult::Status::Failed) {
        busy.reset();
        ui::info(this, QStringLiteral("数据库异常，请稍后再试！"));
        return;
    }
    bitSave->setEnabled(false);
    ReloadStocktakeList();
    // Lines that found no stocktake row were not counted: they stay in the list to be corrected.
    m_counts.setLines(result.notFound);
    showCountList();
    sgCheckedData->selectRow(1);
    ClearEdits();
    edProductNo->setFocus();
    busy.reset();
    if (result.notFound.isEmpty())
        ui::info(this, QStringLiteral("数据已保存！"));
    else
        ui::warning(this, stocktake::notFoundMessage(result.notFound));
}

void TfrmCheckedData::bitUpdateClick()
{
    QProgressBar *bar = nullptr;
    std::unique_ptr<QWidget> busy(showBusy(&bar));
    const stocktake::UpdateResult result =
        stocktake::applyCounts(appDb(), CurrentOperatorNo, [&](int done, int total) {
            if (bar->maximum() != total)
                bar->setRange(0, total);
            bar->setValue(done);
            if (done % 50 == 0 || done == total)
                busy->repaint();
        });
    busy.reset();
    ui::info(this, result.ok ? QStringLiteral("更新完毕！") : QStringLiteral("数据库异常，请稍后再试！"));
    ReloadStocktakeList();
}

void TfrmCheckedData::bitSerchClick()
{
    TfrmDM *dm = TfrmDM::instance();
    const QString text = edSerchProductNo->text();
    if (dm && dm->FindProduct(text.trimmed())) {
        edSerchProductName->setText(dm->ProductName);
        for (int row = 0; row < qyCheckedData->rowCount(); ++row) {
            if (qyCheckedData->index(row, 0).data().toString().compare(text.trimmed(), Qt::CaseInsensitive) == 0) {
                dbgCheckedData->selectRow(row);
                dbgCheckedData->scrollTo(qyCheckedData->index(row, 0));
                break;
            }
        }
    } else {
        ui::info(this, QStringLiteral("没有该商品信息，请重新录入！"));
        edSerchProductNo->selectAll();
    }
    edSerchProductNo->setFocus();
}

void TfrmCheckedData::bitCloseClick()
{
    close();
}

void TfrmCheckedData::closeEvent(QCloseEvent *event)
{
    if (!m_closing && m_counts.hasNamedLines()) {
        ui::warning(this, QStringLiteral("没有更新已录入盘点数据，退出将会造成库存数据错误！"));
        bitUpdate->setFocus();
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
}

void TfrmCheckedData::showCountList()
{
    const QList<stocktake::CountLine> &lines = m_counts.lines();
    sgCheckedData->clearContents();
    sgCheckedData->setRowCount(int(lines.size()) + 2);
    const QStringList headings = {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("数量"),
                                  QStringLiteral("仓库编号")};
    for (int c = 0; c < headings.size(); ++c)
        sgCheckedData->setItem(0, c, new QTableWidgetItem(headings.at(c)));
    for (int r = 0; r < lines.size(); ++r) {
        const stocktake::CountLine &line = lines.at(r);
        const QStringList cells = {line.productNo, line.productName, line.quantity, line.storeNo};
        for (int c = 0; c < cells.size(); ++c)
            sgCheckedData->setItem(r + 1, c, new QTableWidgetItem(cells.at(c)));
    }
    sgCheckedData->setColumnHidden(3, true);
    sgCheckedDataDrawCell();
}

void TfrmCheckedData::sgCheckedDataDrawCell()
{
    bitSave->setEnabled(false);
    for (const stocktake::CountLine &line : m_counts.lines()) {
        if (!line.productNo.isEmpty()) {
            bitSave->setEnabled(true);
            break;
        }
    }
}
