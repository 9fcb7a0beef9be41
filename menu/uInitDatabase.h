#pragma once

#include "core/uBase.h"

class QLabel;
class QPushButton;

// 初始化数据库: empties the business data (spIninDatabase). Before anything is emptied a complete
// backup of the database is written and its place shown; when the backup fails nothing is emptied.
class TfrmInitDatabase final : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmInitDatabase(QWidget *owner = nullptr);

    // Where PostgreSQL backups go (empty: the program's data folder). Tests point it elsewhere.
    static void setBackupFolder(const QString &folder);

private:
    void bitYesClick();
    void bitExitClick();

    QLabel *Panel1 = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitExit = nullptr;
};
