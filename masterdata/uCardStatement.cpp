#include "masterdata/uCardStatement.h"

#include "core/Db.h"
#include "core/Log.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "data/procs/StoreCard.h"
#include "reports/rep/uRepczkdzd.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmCardStatement::TfrmCardStatement(const QString &cardNo, QWidget *owner) : QDialog(owner), m_cardNo(cardNo)
{
    setObjectName(QStringLiteral("frmCardStatement"));
    setWindowTitle(QStringLiteral("储值卡对帐单"));
    resize(760, 420);
    lbCard = new QLabel(this);
    lbCard->setObjectName(QStringLiteral("lbCard"));
    sgCardLedger = new QTableWidget(0, 7, this);
    sgCardLedger->setObjectName(QStringLiteral("sgCardLedger"));
    sgCardLedger->setHorizontalHeaderLabels({QStringLiteral("操作日期"), QStringLiteral("类型"), QStringLiteral("单据号码"),
                                             QStringLiteral("销售单号"), QStringLiteral("金额"), QStringLiteral("余额"),
                                             QStringLiteral("操作员")});
    sgCardLedger->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgCardLedger->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgCardLedger->verticalHeader()->hide();
    sgCardLedger->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    sgCardLedger->horizontalHeader()->setStretchLastSection(true);
    bitPreview = new QPushButton(QStringLiteral("预览"), this);
    bitPreview->setObjectName(QStringLiteral("bitPreview"));
    bitPrint = new QPushButton(QStringLiteral("打印"), this);
    bitPrint->setObjectName(QStringLiteral("bitPrint"));
    bitClose = new QPushButton(QStringLiteral("退出"), this);
    bitClose->setObjectName(QStringLiteral("bitClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {bitPreview, bitPrint, bitClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbCard);
    layout->addWidget(sgCardLedger);
    layout->addLayout(buttons);
    connect(bitPreview, &QPushButton::clicked, this, [this] { bitPreviewClick(); });
    connect(bitPrint, &QPushButton::clicked, this, [this] { bitPrintClick(); });
    connect(bitClose, &QPushButton::clicked, this, &QDialog::accept);
    load();
}

void TfrmCardStatement::load()
{
    Db &db = appDb();
    const QVariant total = db.scalar(QStringLiteral("SELECT BSTOTALMONEY FROM BSTORECARD WHERE BSCARDNO = ?"), {m_cardNo});
    m_total = Money::fromDb(total).toString();
    m_balance = procs::storeCardBalance(db, m_cardNo).value_or(Money()).toString();
    lbCard->setText(QStringLiteral("卡号：%1    面值总额：%2    余额：%3").arg(m_cardNo, m_total, m_balance));
    const QList<procs::CardLedgerRow> rows = procs::storeCardLedger(db, m_cardNo);
    sgCardLedger->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const procs::CardLedgerRow &row = rows.at(r);
        const QStringList cells{row.time, row.kind, row.documentNo, row.saleNo, row.change.toString(),
                                row.balance.toString(), row.operatorNo};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (c == 4 || c == 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            sgCardLedger->setItem(r, c, item);
        }
    }
}

void TfrmCardStatement::bitPreviewClick()
{
    TfrmRepczkdzd rep(&appDb(), this);
    rep.setCard(m_cardNo, m_total, m_balance);
    rep.preview();
}

void TfrmCardStatement::bitPrintClick()
{
    TfrmRepczkdzd rep(&appDb(), this);
    rep.setCard(m_cardNo, m_total, m_balance);
    rep.print();
}
