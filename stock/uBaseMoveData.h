#pragma once

#include "core/uBase.h"

#include <QList>
#include <QString>

class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// One table of the upload: source table, destination table, copy mode.
struct TlstTable
{
    QString sour;
    QString dest;
    QString mode;
};

// 上传数据基类: lists the tables to copy from a source database into the destination database and
// copies them on "确定". Each database is named by a settings file written like SysSet.ini.
class TfrmBaseMoveData : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseMoveData(QWidget *owner = nullptr);

protected:
    // The base creation: the common one, then one list item per entry.
    void FormCreate();

    int m_count = 0;
    QList<TlstTable> lstTable;
    QListWidget *clbGauge = nullptr;

private:
    void buildControls();
    void bitYesClick();
    void bitCloseClick();

    QTreeWidget *lvTable = nullptr;
    QLineEdit *edSourIni = nullptr;
    QLineEdit *edDestIni = nullptr;
    QProgressBar *pbMove = nullptr;
    QPushButton *bitYes = nullptr;
    QPushButton *bitClose = nullptr;
};
