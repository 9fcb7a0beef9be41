#pragma once

#include "menu/RightsData.h"
#include "menu/uBaseRightSet.h"

#include <QList>

class QCheckBox;

// 操作员权限设置: one check box per function listed in MENU, by group; "查询" shows the chosen
// operator's rights, "确定" stores them for the operator chosen at that moment. Rights take
// effect at that operator's next login.
class TfrmRightSet final : public TfrmBaseRightSet
{
    Q_OBJECT
public:
    explicit TfrmRightSet(QWidget *owner = nullptr);

protected:
    void bitSelectClick() override;
    void bitSaveClick() override;

private:
    void createCheckBoxes();

    struct Box
    {
        rights::Function function;
        QCheckBox *box = nullptr;
    };
    QList<Box> m_boxes; // every group's boxes, in group order
};
