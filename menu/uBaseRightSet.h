#pragma once

#include "core/uBase.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// 操作员权限管理: the operator list, the five function groups and the buttons of the rights window.
class TfrmBaseRightSet : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseRightSet(QWidget *owner = nullptr);

protected:
    void FormCreate();
    bool FormKeyDown(QKeyEvent *event) override;
    virtual void bitSelectClick() {}
    virtual void bitSaveClick() {}
    void bitCloseClick();

    QLabel *Label1 = nullptr;
    QComboBox *cbOperator = nullptr;
    QPushButton *bitSelect = nullptr;
    QPushButton *bitSave = nullptr;
    QPushButton *bitClose = nullptr;
    QGroupBox *gbSysSet = nullptr;
    QGroupBox *gbBaseInfo = nullptr;
    QGroupBox *gbOperation = nullptr;
    QGroupBox *gbQuery = nullptr;
    QGroupBox *gbStat = nullptr;
};
