#include "menu/uRightSet.h"

#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

TfrmRightSet::TfrmRightSet(QWidget *owner) : TfrmBaseRightSet(owner)
{
    setObjectName(QStringLiteral("frmRightSet"));
    setWindowTitle(QStringLiteral("操作员权限设置"));
    resize(760, 560);
    FormCreate();
    createCheckBoxes();
}

void TfrmRightSet::createCheckBoxes()
{
    QGroupBox *const boxes[] = {gbSysSet, gbBaseInfo, gbOperation, gbQuery, gbStat};
    const QStringList &words = rights::groupWords();
    for (int g = 0; g < words.size(); ++g) {
        // Each box as wide as its caption ("对供应商退货单查询" whole), one under the other.
        auto *column = new QVBoxLayout(boxes[g]);
        column->setContentsMargins(6, 4, 4, 4);
        column->setSpacing(2);
        // An error here reaches the general error report; the boxes made so far stay.
        const QList<rights::Function> functions = rights::functionsOf(appDb(), words.at(g));
        for (int i = 0; i < functions.size(); ++i) {
            auto *box = new QCheckBox(functions.at(i).caption, boxes[g]);
            box->setObjectName(functions.at(i).code);
            column->addWidget(box);
            m_boxes.append({functions.at(i), box});
        }
        column->addStretch(1);
    }
}

void TfrmRightSet::bitSelectClick()
{
    if (cbOperator->currentIndex() < 0)
        return;
    const QString operatorNo = cbOperator->currentData().toString();
    for (const Box &b : m_boxes)
        b.box->setChecked(HasRight(operatorNo, b.function.code));
    bitSave->setEnabled(true);
    bitSave->setFocus(Qt::OtherFocusReason);
}

void TfrmRightSet::bitSaveClick()
{
    if (cbOperator->currentIndex() >= 0) {
        QList<rights::Choice> choices;
        for (const Box &b : m_boxes)
            choices.append({b.function, b.box->isChecked()});
        rights::save(appDb(), cbOperator->currentData().toString(), choices);
    }
    bitSave->setEnabled(false);
    ui::info(this, QStringLiteral("设置已保存！"));
}
