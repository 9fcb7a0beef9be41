#include "stock/uMoveData.h"

#include <QListWidget>

TfrmMoveData::TfrmMoveData(QWidget *owner) : TfrmBaseMoveData(owner)
{
    setObjectName(QStringLiteral("frmMoveData"));
    setWindowTitle(QStringLiteral("上传数据"));
    FormCreate();
}

void TfrmMoveData::FormCreate()
{
    m_count = 3;
    lstTable = {{QStringLiteral("BPRODUCT"), QStringLiteral("BPRODUCT"), QStringLiteral("batAppendUpdate")},
                {QStringLiteral("BMAN"), QStringLiteral("BMAN"), QStringLiteral("batAppendUpdate")},
                {QStringLiteral("SYSVARIABLE"), QStringLiteral("SYSVARIABLE"), QStringLiteral("batAppendUpdate")}};
    for (const char *name : {"BPRODUCT", "BMAN", "SYSVARIABLE"}) {
        auto *item = new QListWidgetItem(QString::fromLatin1(name), clbGauge);
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    TfrmBaseMoveData::FormCreate();
}
