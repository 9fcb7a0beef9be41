#pragma once

#include "core/uBase.h"

class QPushButton;
class QSpinBox;

// 月终结转: carries the stock period shown forward into the next one.
class TfrmMonthBala final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmMonthBala(QWidget *owner = nullptr);

private:
    void buildControls();
    void FormCreate();
    void bitSaveClick();
    void bitExitClick();

    QSpinBox *seBegYear = nullptr;
    QSpinBox *seBegMonth = nullptr;
    QSpinBox *seBegDay = nullptr;
    QSpinBox *seEndYear = nullptr;
    QSpinBox *seEndMonth = nullptr;
    QSpinBox *seEndDay = nullptr;
    QPushButton *bitSave = nullptr;
    QPushButton *bitExit = nullptr;
};
