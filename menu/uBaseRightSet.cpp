#include "menu/uBaseRightSet.h"

#include "core/uBaseDataModule.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

TfrmBaseRightSet::TfrmBaseRightSet(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmBaseRightSet"));
    setWindowTitle(QStringLiteral("操作员权限管理"));
    resize(700, 480);

    auto *layout = new QVBoxLayout(pnBaseHint);
    auto *top = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("选择操作员"), pnBaseHint);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbOperator = new QComboBox(pnBaseHint);
    cbOperator->setObjectName(QStringLiteral("cbOperator"));
    cbOperator->setMinimumWidth(180);
    bitSelect = new QPushButton(QStringLiteral("查询"), pnBaseHint);
    bitSelect->setObjectName(QStringLiteral("bitSelect"));
    bitSave = new QPushButton(QStringLiteral("确定"), pnBaseHint);
    bitSave->setObjectName(QStringLiteral("bitSave"));
    bitClose = new QPushButton(QStringLiteral("退出"), pnBaseHint);
    bitClose->setObjectName(QStringLiteral("bitClose"));
    top->addWidget(Label1);
    top->addWidget(cbOperator);
    top->addWidget(bitSelect);
    top->addWidget(bitSave);
    top->addWidget(bitClose);
    top->addStretch(1);
    layout->addLayout(top);

    auto *groups = new QHBoxLayout;
    const struct
    {
        QGroupBox **box;
        const char *name;
        const char *caption;
    } boxes[] = {{&gbSysSet, "gbSysSet", "系统设置基类"}, {&gbBaseInfo, "gbBaseInfo", "基础信息"},
                 {&gbOperation, "gbOperation", "业务处理"}, {&gbQuery, "gbQuery", "信息查询"}, {&gbStat, "gbStat", "统计"}};
    for (const auto &b : boxes) {
        *b.box = new QGroupBox(QString::fromUtf8(b.caption), pnBaseHint);
        (*b.box)->setObjectName(QString::fromLatin1(b.name));
        (*b.box)->setMinimumWidth(110);
        groups->addWidget(*b.box);
    }
    layout->addLayout(groups, 1);
    setTabOrder(bitSelect, cbOperator);

    connect(bitSelect, &QPushButton::clicked, this, [this] { bitSelectClick(); });
    connect(bitSave, &QPushButton::clicked, this, [this] { bitSaveClick(); });
    connect(bitClose, &QPushButton::clicked, this, [this] { bitCloseClick(); });
}

void TfrmBaseRightSet::FormCreate()
{
    TfrmBase::FormCreate();
    bitSave->setEnabled(false);
    cbOperator->clear();
    try {
        QSqlQuery q = appDb().exec(QStringLiteral("SELECT BNNO, BNNAME FROM BMAN ORDER BY BNNO"));
        while (q.next())
            cbOperator->addItem(q.value(0).toString() + QStringLiteral("  ") + q.value(1).toString(), q.value(0).toString());
    } catch (const DbError &) {
        // The list stays empty.
    }
    cbOperator->setCurrentIndex(-1);
}

bool TfrmBaseRightSet::FormKeyDown(QKeyEvent *event)
{
    // cbOperatorKeyDown: Enter in the operator list shows the operator's rights.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == cbOperator) {
        bitSelectClick();
        return true;
    }
    return TfrmBase::FormKeyDown(event);
}

void TfrmBaseRightSet::bitCloseClick()
{
    close();
}
