#pragma once

#include "core/uBase.h"

class QDateEdit;
class QPlainTextEdit;
class QPushButton;

// 初始化盘点数据: prepares the stocktake table for the current stock period, once per opening.
class TfrmInitChecked final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmInitChecked(QWidget *owner = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void FormCreate();
    void FormActivate();
    void bitYesClick();
    void bitCloseClick();

    QPlainTextEdit *Memo1 = nullptr;
    QDateEdit *dtBeginDate = nullptr;
    QDateEdit *dtEndDate = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitClose = nullptr;
};
