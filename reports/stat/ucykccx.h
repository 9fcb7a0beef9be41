#pragma once

#include "core/uBase.h"

class Db;
class QComboBox;
class QPushButton;
class QTableView;
class ResultGridModel;

// 分库库存查询: the stock of one store, or of all stores ("全部", number "ZZZ"), with its list.
class Tfrmcykccx final : public TfrmBase
{
    Q_OBJECT
public:
    explicit Tfrmcykccx(QWidget *owner = nullptr, Db *db = nullptr);

    void BitBtn1Click(); // 确定
    void BitBtn3Click(); // 打印
    void BitBtn2Click(); // 退出
    ResultGridModel *resultModel() const { return m_model; }

protected:
    QComboBox *lcbStore = nullptr;
    QTableView *DBGrid1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QPushButton *BitBtn2 = nullptr;

private:
    Db &m_db;
    ResultGridModel *m_model = nullptr;
};
