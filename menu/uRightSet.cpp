#include "menu/uRightSet.h"

#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "core/uComm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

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
    int tallest = 0;
    for (int g = 0; g < words.size(); ++g) {
        // An error here reaches the general error report; the boxes made so far stay.
        const QList<rights::Function> functions = rights::functionsOf(appDb(), words.at(g));
        for (int i = 0; i < functions.size(); ++i) {
            auto *box = new QCheckBox(functions.at(i).caption, boxes[g]);
            box->setObjectName(functions.at(i).code);
            box->setGeometry(10, 20 + 20 * i, 120, 18);
            m_boxes.append({functions.at(i), box});
        }
        tallest = std::max(tallest, 20 + 20 * int(functions.size()) + 10);
    }
    for (QGroupBox *g : boxes)
        g->setMinimumHeight(tallest);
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
