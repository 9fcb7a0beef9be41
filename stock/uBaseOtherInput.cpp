#include "stock/uBaseOtherInput.h"

#include "core/DocumentSave.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "reports/query/uQueryProductInfo.h"
#include "reports/rep/uBaseReport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmBaseOtherInput::TfrmBaseOtherInput(QWidget *owner) : TfrmBase(owner), m_lines({QStringLiteral("序号")})
{
    setWindowTitle(QStringLiteral("其它数据录入基类"));
    resize(790, 560);
    auto *root = new QHBoxLayout(pnBaseHint);
    auto *left = new QVBoxLayout;
    root->addLayout(left, 1);
    m_header = new QGridLayout;
    left->addLayout(m_header);
    m_gridArea = new QHBoxLayout;
    left->addLayout(m_gridArea, 1);

    sgBaseGrid = new QTableWidget(pnBaseHint);
    sgBaseGrid->setObjectName(QStringLiteral("sgBaseGrid"));
    sgBaseGrid->horizontalHeader()->hide();
    sgBaseGrid->verticalHeader()->hide();
    sgBaseGrid->verticalHeader()->setDefaultSectionSize(18);
    sgBaseGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgBaseGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    sgBaseGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridArea->addWidget(sgBaseGrid, 2);

    auto *buttons = new QVBoxLayout;
    root->addLayout(buttons);
    auto button = [&](QPushButton *&b, const char *name, const QString &caption) {
        b = new QPushButton(caption, pnBaseHint);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
    };
    button(bitSerch, "bitSerch", QStringLiteral("&F查找"));
    button(bitNext, "bitNext", QStringLiteral("&A取消"));
    button(bitDelete, "bitDelete", QStringLiteral("&D删除"));
    button(bitSave, "bitSave", QStringLiteral("&S保存"));
    button(bitPreview, "bitPreview", QStringLiteral("&V预览"));
    button(bitPrint, "bitPrint", QStringLiteral("&P打印"));
    button(bitClose, "bitClose", QStringLiteral("&E退出"));
    buttons->addStretch(1);
    bitSave->setEnabled(false);

    connect(bitSerch, &QPushButton::clicked, this, [this] { bitSerchClick(); });
    connect(bitNext, &QPushButton::clicked, this, [this] { bitNextClick(); });
    connect(bitDelete, &QPushButton::clicked, this, [this] { bitDeleteClick(); });
    connect(bitSave, &QPushButton::clicked, this, [this] { bitSaveClick(); });
    connect(bitPreview, &QPushButton::clicked, this, [this] { bitPreviewClick(); });
    connect(bitPrint, &QPushButton::clicked, this, [this] { bitPrintClick(); });
    connect(bitClose, &QPushButton::clicked, this, [this] { bitCloseClick(); });
}

void TfrmBaseOtherInput::FormCreate()
{
    TfrmBase::FormCreate();
    sgBaseGrid->setColumnCount(std::max(1, m_lines.columnCount()));
    sgBaseGrid->setColumnWidth(0, 30);
    syncGrid();
}

void TfrmBaseOtherInput::setColumns(const QStringList &headings, const QList<int> &hidden)
{
    m_lines = LineGrid(QStringList{QStringLiteral("序号")} + headings);
    sgBaseGrid->setColumnCount(m_lines.columnCount());
    sgBaseGrid->setColumnWidth(0, 30);
    for (int c = 1; c < m_lines.columnCount(); ++c) {
        sgBaseGrid->setColumnHidden(c, hidden.contains(c));
        sgBaseGrid->setColumnWidth(c, 90);
    }
    syncGrid();
    sgBaseGrid->setCurrentCell(1, 1);
}

void TfrmBaseOtherInput::bitNextClick()
{
    ClearEdits();
    m_lines.clear();
    syncGrid();
    sgBaseGrid->setCurrentCell(1, 1);
    bitSave->setEnabled(false);
}

void TfrmBaseOtherInput::bitDeleteClick()
{
    if (!m_lines.deleteLine(sgBaseGrid->currentRow()))
        return;
    syncGrid();
    sgBaseGrid->setCurrentCell(1, 1);
}

void TfrmBaseOtherInput::bitSerchClick()
{
    // Without a view mode the product search also shows cost prices.
    TfrmQueryProductInfo::searchProduct(this, QString(), &appDb());
}

void TfrmBaseOtherInput::bitCloseClick()
{
    close();
}

void TfrmBaseOtherInput::InsertTopLine(const QStringList &cells)
{
    m_lines.insertTopLine(cells);
}

void TfrmBaseOtherInput::RenumberLines()
{
    m_lines.renumberLines();
}

void TfrmBaseOtherInput::syncGrid()
{
    const int current = sgBaseGrid->currentRow();
    sgBaseGrid->setRowCount(m_lines.rowCount());
    for (int r = 0; r < m_lines.rowCount(); ++r) {
        for (int c = 0; c < m_lines.columnCount(); ++c) {
            QTableWidgetItem *item = sgBaseGrid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                const bool fixed = r == 0 || c == 0;
                item->setFlags(r == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                if (fixed)
                    item->setBackground(palette().button());
                sgBaseGrid->setItem(r, c, item);
            }
            item->setText(m_lines.cell(r, c));
        }
    }
    if (current >= 1 && current < m_lines.rowCount())
        sgBaseGrid->setCurrentCell(current, 1);
    if (m_lines.lineRows() > 0)
        bitSave->setEnabled(true);
}

void TfrmBaseOtherInput::showSaveFailure(const stock::SaveResult &result, const QString &refusedMessage)
{
    switch (result.status) {
    case stock::SaveStatus::Saved:
        break;
    case stock::SaveStatus::NoLines:
        ui::info(this, stock::text::NoLines);
        break;
    case stock::SaveStatus::NoNumber:
        ui::info(this, stock::text::NoNumber);
        break;
    case stock::SaveStatus::Refused:
        ui::info(this, result.shortage.isEmpty() ? refusedMessage : result.shortage);
        break;
    case stock::SaveStatus::Unknown:
        ui::info(this, DocumentSave::unknownMessage(result.number(0)));
        break;
    }
}

void TfrmBaseOtherInput::runReport(TfrmBaseReport &report, const QString &statement, const QString &documentNo,
                                   bool print)
{
    report.setSql(statement);
    report.setParam(QStringLiteral("no"), documentNo);
    if (print)
        report.print();
    else
        report.preview();
}

QLineEdit *TfrmBaseOtherInput::addEdit(const char *name, const QString &label, int row, int column, bool enabled)
{
    auto *e = new QLineEdit(pnBaseHint);
    e->setObjectName(QString::fromLatin1(name));
    if (!enabled) {
        // Values the window fills are read-only, not greyed out.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    if (!label.isEmpty())
        m_header->addWidget(new QLabel(label, pnBaseHint), row, column);
    m_header->addWidget(e, row, column + 1);
    return e;
}

QComboBox *TfrmBaseOtherInput::addLookup(const char *name, const QString &label, int row, int column)
{
    auto *c = new QComboBox(pnBaseHint);
    c->setObjectName(QString::fromLatin1(name));
    m_header->addWidget(new QLabel(label, pnBaseHint), row, column);
    m_header->addWidget(c, row, column + 1);
    return c;
}

bool TfrmBaseOtherInput::loadLookup(QComboBox *list, const QString &sql)
{
    list->clear();
    try {
        QSqlQuery q = appDb().exec(sql);
        while (q.next())
            list->addItem(q.value(1).toString(), q.value(0).toString());
    } catch (const DbError &) {
        list->setCurrentIndex(-1);
        return false;
    }
    list->setCurrentIndex(-1);
    return true;
}

QString TfrmBaseOtherInput::keyOf(const QComboBox *list)
{
    return list->currentIndex() < 0 ? QString() : list->currentData().toString();
}

QTableView *TfrmBaseOtherInput::addSourceList(const char *name, const QStringList &headings)
{
    auto *view = new QTableView(pnBaseHint);
    view->setObjectName(QString::fromLatin1(name));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    auto *model = new QStandardItemModel(0, int(headings.size()), view);
    model->setHorizontalHeaderLabels(headings);
    view->setModel(model);
    m_gridArea->addWidget(view, 1);
    return view;
}

void TfrmBaseOtherInput::fillSourceList(QTableView *list, const QList<QStringList> &rows)
{
    auto *model = static_cast<QStandardItemModel *>(list->model());
    model->removeRows(0, model->rowCount());
    for (const QStringList &row : rows) {
        QList<QStandardItem *> items;
        for (const QString &text : row)
            items << new QStandardItem(text);
        model->appendRow(items);
    }
}

QString TfrmBaseOtherInput::sourceCell(const QTableView *list, int column)
{
    const QModelIndex current = list->currentIndex();
    if (!current.isValid())
        return QString();
    return list->model()->index(current.row(), column).data().toString();
}
