#pragma once

#include "reports/rep/uBaseReport.h"

// The printed lists and documents. Each is a layout (uReportFamily.cpp) and, for a few, a
// designed statement; uBaseReport.h shows how a window prints one.

// Lists over the caller's statement (a query window's last run, or a document window's
// statement selecting one document).

// 调拨明细表, over vwDBCL
class TfrmRepdbcl final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepdbcl(Db *db, QObject *owner = nullptr);
};

// 客户退货单, over vwKHTHCX
class TfrmRepkhth final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepkhth(Db *db, QObject *owner = nullptr);
};

// 商品目录, over vwSPXXCX
class TfrmRepSpml final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepSpml(Db *db, QObject *owner = nullptr);
};

// 出样单 per CKDNO, over vwCKCX
class TfrmRepcycl final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepcycl(Db *db, QObject *owner = nullptr);
};

// 报损单, over vwBSCX
class TfrmRepBS final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepBS(Db *db, QObject *owner = nullptr);
};

// 脱机销售库存不足, over vwTJQHCX
class TfrmRepTJQH final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepTJQH(Db *db, QObject *owner = nullptr);
};

// 出样退货表 per THNO, over vwHJTHCX
class TfrmRephjth final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRephjth(Db *db, QObject *owner = nullptr);
};

// 操作日志, over CZRZB
class TfrmRepCZRZ final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepCZRZ(Db *db, QObject *owner = nullptr);
};

// 收银员缴款单, over vwMANBALANCE
class TfrmRepOperBala final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepOperBala(Db *db, QObject *owner = nullptr);
};

// 收银员交班报表: a cashier's shift figures, one row per item (rows given by the caller)
class TfrmRepShift final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepShift(Db *db, QObject *owner = nullptr);
};

// 收银员缴款单 of one hand-in, one row per tender (the designed statement takes the hand-in's number)
class TfrmRepHandIn final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepHandIn(Db *db, QObject *owner = nullptr);
};

// 销售明细表 with its captions on every page, over vwSPXSMXCX
class TfrmRepXSMX final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepXSMX(Db *db, QObject *owner = nullptr);
};

// 库存单, over vwKCCX
class TfrmRepkccx final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepkccx(Db *db, QObject *owner = nullptr);
};

// 供应商退货单, over vwGYSTHCX
class TfrmRepgysth final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepgysth(Db *db, QObject *owner = nullptr);
};

// 商品入库单 per JHDNO, over vwRKDCX
class TfrmRepInStore final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepInStore(Db *db, QObject *owner = nullptr);
};

// 供应商列表, over VWCSXXCX
class TfrmRepSupply final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepSupply(Db *db, QObject *owner = nullptr);
};

// Ledger pages (landscape) over the ledger window's statement; the caller sets the unit and
// the two date labels.

// 客户往来明细表: lbUnit, lbbegdate, lbenddate
class TfrmRepkhwl final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepkhwl(Db *db, QObject *owner = nullptr);
};

// 客户数据明细表: lbUnit, lbbegdate, lbenddate
class TfrmRepkhsj final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepkhsj(Db *db, QObject *owner = nullptr);
};

// 往来帐明细表: lbUnit, lbBegDate, lbenddate
class TfrmRepcswl final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepcswl(Db *db, QObject *owner = nullptr);
};

// 数据明细表: lbunit, lbbegdate, lbenddate
class TfrmRepsjmx final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepsjmx(Db *db, QObject *owner = nullptr);
};

// Rows the calling window already holds (setRows).

// title set by the caller (setTitle); rows of spSelYPStore
class TfrmRepStore final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepStore(Db *db, QObject *owner = nullptr);
};

// 业绩表
class TfrmRepyjbb final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepyjbb(Db *db, QObject *owner = nullptr);
};

// 日销售分析表
class TfrmReprxsfx final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmReprxsfx(Db *db, QObject *owner = nullptr);
};

// Reports with a designed statement or call of their own.

// 厂商销售表: parameters begdate1, enddate1 (dates, both days included); labels lbBegDate, lbEndDate
class TfrmRepcsxscx final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepcsxscx(Db *db, QObject *owner = nullptr);
};

// 库存表: runs its own call of spSelChecked with the caller's parameters
class TfrmRepkckscx final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepkckscx(Db *db, QObject *owner = nullptr);
    // @strSupplyNo, @strFLNO ("zzz" for all) and @cType ("0" all products, "1" to restock).
    void setParams(const QString &supplyNo, const QString &flNo, const QString &type);
};

// 客户结算往来表: parameter NO, the KHJSWLB entry
class TfrmRepkhjs final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepkhjs(Db *db, QObject *owner = nullptr);
};

// 供应商结算往来表: parameter no, the GYSJSWLB entry
class TfrmRepgysjs final : public TfrmBaseReport
{
    Q_OBJECT
public:
    explicit TfrmRepgysjs(Db *db, QObject *owner = nullptr);
};
