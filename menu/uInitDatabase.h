#pragma once

#include "core/uBase.h"

class QLabel;
class QPushButton;

// 初始化数据库: empties the business data (spIninDatabase). Before anything is emptied a complete
// backup of the database is written and its place shown in the window; when the backup fails
// nothing is emptied and the message says why.
class TfrmInitDatabase final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmInitDatabase(QWidget *owner = nullptr);

private:
    void bitYesClick();
    void bitExitClick();

    QLabel *Panel1 = nullptr;
    QLabel *pnBackupFile = nullptr; // where the last backup went
    QPushButton *bitYes = nullptr;
    QPushButton *bitExit = nullptr;
};
