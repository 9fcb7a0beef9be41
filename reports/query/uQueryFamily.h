#pragma once

#include "reports/query/uBaseQuery.h"

// The list queries that only state their view, columns, order and report. The product
// information and stock queries, which add behaviour, have units of their own.

// 厂商信息查询 over VWCSXXCX
class TfrmQuerySupply final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQuerySupply(QWidget *owner = nullptr, Db *db = nullptr);
};

// 商品销售明细查询 over vwSPXSMXCX, with the line amount MONEY
class TfrmQueryProductSell final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQueryProductSell(QWidget *owner = nullptr, Db *db = nullptr);
};

// 操作日志查询 over the audit log CZRZB: who did what, when and where
class TfrmQyCZRZ final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQyCZRZ(QWidget *owner = nullptr, Db *db = nullptr);
};

// 收银员缴款查询 over vwMANBALANCE
class TfrmQueryOperatorBalance final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQueryOperatorBalance(QWidget *owner = nullptr, Db *db = nullptr);
};

// 入库单查询 over vwRKDCX
class TfrmQueryReceive final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQueryReceive(QWidget *owner = nullptr, Db *db = nullptr);
};

// 调拨查询 over vwDBCL
class TfrmQyDP final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQyDP(QWidget *owner = nullptr, Db *db = nullptr);
};

// 出库查询 (display-outs) over vwCKCX
class TfrmQueryOut final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQueryOut(QWidget *owner = nullptr, Db *db = nullptr);
};

// 货架退货单查询 over vwHJTHCX
class TfrmQueryGoodsWithdraw final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQueryGoodsWithdraw(QWidget *owner = nullptr, Db *db = nullptr);
};

// 客户退货查询 over vwKHTHCX
class TfrmQuerykhth final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQuerykhth(QWidget *owner = nullptr, Db *db = nullptr);
};

// 对供应商退货查询 over vwGYSTHCX
class TfrmQuerySupplyUndread final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQuerySupplyUndread(QWidget *owner = nullptr, Db *db = nullptr);
};

// 报损查询 over vwBSCX
class TfrmQueryBS final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQueryBS(QWidget *owner = nullptr, Db *db = nullptr);
};

// 脱机销售库存不足 over vwTJQHCX: what offline sales, sent later, took beyond a store's stock
class TfrmQueryOfflineShortfall final : public TfrmBaseQuery
{
    Q_OBJECT
public:
    explicit TfrmQueryOfflineShortfall(QWidget *owner = nullptr, Db *db = nullptr);
};
