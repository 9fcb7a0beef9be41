#include "data/SchemaSteps.h"

#include "core/Money.h"
#include "core/Password.h"

#include <QDateTime>
#include <QHash>
#include <QMap>

// The demo shop that `wickset --demo` puts into a new database: master data, some fifty products
// and the goods receipts that gave them their stock, written the way the receipt window books them
// (receipt header and lines, inflow movements, stock rows, supplier ledger), so that a newcomer can
// sell, move and count stock at once. Runs inside the install transaction. The rows follow the rules
// of docs/data.md: inflow movements with positive quantities, receipts as debit entries raising the
// supplier's balance, XH numbering each supplier's entries, SERIALNO holding the last number issued.
namespace schema::detail {

namespace {

// Every demo document is recorded by operator 001 on the installation day.
const QString kOperator = QStringLiteral("001");
const QString kInflow = QStringLiteral("入库");
const QString kCredit = QStringLiteral("贷");
const QString kDebit = QStringLiteral("借");

struct Code
{
    const char *no;
    const char *name;
};

const Code kStores[] = {
    // 001 总仓库, the main store, is part of the base data.
    {"002", "样品库"},
    {"003", "门市部"},
    {"004", "城东分店"},
};
const char *const kStoreTypes[] = {"1", "2", "2"};

const Code kUnits[] = {{"001", "个"}, {"002", "瓶"}, {"003", "包"}, {"004", "盒"}, {"005", "袋"},
                       {"006", "支"}, {"007", "台"}, {"008", "件"}, {"009", "箱"}, {"010", "本"}};
const Code kCategories[] = {{"001", "食品"}, {"002", "饮料"}, {"003", "日用品"}, {"004", "文具"}, {"005", "家用电器"}};
const Code kDepartments[] = {{"001", "食品部"}, {"002", "百货部"}, {"003", "家电部"}};

struct Party
{
    const char *no;
    const char *name;
    const char *contact;
    const char *phone;
    const char *address;
};

const Party kSuppliers[] = {
    {"001", "华丰食品有限公司", "周海", "0571-88120001", "杭州市滨江区江南大道18号"},
    {"002", "清泉饮料厂", "吴红", "0571-88120002", "杭州市萧山区建设路66号"},
    {"003", "洁美日化有限公司", "郑涛", "021-62580003", "上海市普陀区武宁路300号"},
    {"004", "文华文具批发部", "冯静", "0574-87350004", "宁波市海曙区中山西路9号"},
    {"005", "光明电器有限公司", "何军", "0757-22330005", "佛山市顺德区容桂大道120号"},
};
const Party kCustomers[] = {
    {"001", "城东便利店", "孙立", "13805710001", "杭州市上城区解放路12号"},
    {"002", "红星超市", "钱伟", "13805710002", "杭州市拱墅区湖墅南路88号"},
    {"003", "育才中学", "李老师", "0571-85060003", "杭州市西湖区文三路200号"},
    {"004", "万家福商行", "陈兵", "13805710004", "杭州市余杭区临平大道5号"},
};

struct Staff
{
    const char *no;
    const char *name;
    const char *post; // "0" purchaser, "1" shop assistant
};
const Staff kStaff[] = {{"001", "张明", "0"}, {"002", "李强", "0"}, {"003", "王芳", "1"},
                        {"004", "赵丽", "1"}, {"005", "刘洋", "1"}, {"006", "陈晨", "1"}};

struct Operator
{
    const char *no;
    const char *name;
    const char *post;
    const char *password;
    std::initializer_list<const char *> rights;
};
// Demo operators; their passwords are listed in docs/setup.md and meant to be changed.
const Operator kOperators[] = {
    {"002", "陈静", "收银员", "222",
     {"miPOS", "miJobPos", "miDayOver", "miQyProduct", "miQySellList", "miQySYYJK"}},
    {"003", "周伟", "库管员", "333",
     {"miReceive", "miDPCL", "miClientRetu", "miSuppRetu", "miInitChec", "miChecked", "miLose", "miMonthBala",
      "miProduct", "miQyProduct", "miQyInStore", "miQyDPCL", "miQyKHTH", "miQyGysRetu", "miQyChecked", "miQyBs",
      "miQyOutStoreStat", "miQyKSChecked", "miJXC"}},
    {"004", "吴敏", "会计", "444",
     {"miSuppBala", "miClientBala", "miQySupply", "miQySellList", "miQyGYSWL", "miQyKHWL", "miQySupplySell",
      "miJXC", "miSellsStat", "miDaySell", "miSellPH", "miProductSell", "miZX"}},
};

struct Product
{
    const char *name;
    int category; // index into kCategories; the supplier and department follow from it
    const char *unit;
    int costCents;
    int retailCents;
};

const Product kProducts[] = {
    {"康乐牌方便面", 0, "袋", 160, 250},       {"奶油饼干200克", 0, "包", 320, 480},
    {"巧克力威化", 0, "包", 450, 680},         {"原味薯片", 0, "袋", 380, 550},
    {"五香瓜子", 0, "袋", 420, 600},           {"牛肉干100克", 0, "袋", 1200, 1800},
    {"火腿肠", 0, "支", 100, 150},             {"八宝粥", 0, "瓶", 260, 380},
    {"挂面1000克", 0, "袋", 400, 590},         {"大米5公斤", 0, "袋", 2200, 2990},
    {"花生油1.8升", 0, "瓶", 2800, 3680},      {"酱油500毫升", 0, "瓶", 430, 650},
    {"纯净水550毫升", 1, "瓶", 80, 150},       {"矿泉水1.5升", 1, "瓶", 160, 280},
    {"橙汁饮料", 1, "瓶", 220, 350},           {"绿茶饮料", 1, "瓶", 210, 300},
    {"可乐330毫升", 1, "瓶", 180, 280},        {"酸奶250克", 1, "盒", 230, 350},
    {"纯牛奶250毫升", 1, "盒", 200, 290},      {"啤酒500毫升", 1, "瓶", 250, 400},
    {"咖啡饮料", 1, "瓶", 380, 550},           {"运动饮料", 1, "瓶", 280, 450},
    {"洗衣粉1公斤", 2, "袋", 750, 1090},       {"洗洁精", 2, "瓶", 520, 780},
    {"洗发水400毫升", 2, "瓶", 1800, 2680},    {"沐浴露", 2, "瓶", 1650, 2400},
    {"牙膏120克", 2, "支", 600, 890},          {"牙刷", 2, "支", 250, 400},
    {"香皂", 2, "个", 280, 420},               {"卫生纸10卷", 2, "包", 1200, 1680},
    {"抽纸", 2, "包", 300, 450},               {"毛巾", 2, "件", 800, 1250},
    {"垃圾袋", 2, "包", 350, 500},             {"衣架10只", 2, "包", 600, 950},
    {"中性笔", 3, "支", 90, 200},              {"铅笔", 3, "支", 30, 80},
    {"橡皮", 3, "个", 40, 100},                {"笔记本", 3, "本", 250, 450},
    {"作业本", 3, "本", 60, 120},              {"文件夹", 3, "个", 220, 380},
    {"订书机", 3, "个", 800, 1350},            {"计算器", 3, "个", 1500, 2500},
    {"胶水", 3, "支", 120, 250},               {"电水壶", 4, "台", 4500, 6900},
    {"电吹风", 4, "台", 3800, 5900},           {"电饭煲", 4, "台", 12000, 17900},
    {"电风扇", 4, "台", 8500, 12900},          {"台灯", 4, "台", 3200, 4900},
    {"电熨斗", 4, "台", 5500, 8500},           {"微波炉", 4, "台", 26000, 36900},
    {"豆浆机", 4, "台", 15000, 22900},         {"插线板", 4, "个", 1800, 2900},
};

// Category index -> supplier number, department number.
const char *const kSupplierOfCategory[] = {"001", "002", "003", "004", "005"};
const char *const kDeptOfCategory[] = {"001", "001", "002", "002", "003"};

Money cents(int c)
{
    return Money::fromRaw(std::int64_t(c) * (Money::Scale / 100));
}

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// An EAN-13 number: Chinese prefix 692, a maker code of four digits, an item of five, the check digit.
QString productNumber(int maker, int item)
{
    const QString body = QStringLiteral("692%1%2").arg(maker, 4, 10, QLatin1Char('0')).arg(item, 5, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += body.at(i).digitValue() * (i % 2 ? 3 : 1);
    return body + QString::number((10 - sum % 10) % 10);
}

// Hands out document numbers of the form type letter, yyyymmdd, operator, three-digit running
// number, and records the last one per type in SERIALNO so that the numbers issued later that day
// continue after the demo's own.
class Serials
{
public:
    explicit Serials(const QDate &day) : m_day(day.toString(QStringLiteral("yyyyMMdd"))) {}

    QString next(QChar type)
    {
        const int n = ++m_last[type];
        return QString(type) + m_day + kOperator + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    }

    void save(Db &db) const
    {
        for (auto it = m_last.cbegin(); it != m_last.cend(); ++it)
            db.exec(QStringLiteral("INSERT INTO SERIALNO (STYPE, BNNO, SDATE, LASTNO) VALUES (?, ?, ?, ?)"),
                    {QString(it.key()), kOperator, m_day, it.value()});
    }

private:
    QString m_day;
    QMap<QChar, int> m_last;
};

struct ProductRow
{
    QString no;
    QString name;
    QString unit;
    Money cost;
    int category;
};

// A supplier's running balance and the number of its ledger entries so far (XH, the order of writing).
struct LedgerState
{
    Money balance;
    qint64 entries = 0;
};
using Ledgers = QHash<QString, LedgerState>;

struct ReceiptLine
{
    int product; // index into the product rows
    double quantity;
    QString store;
};

void insertMasterData(Db &db)
{
    for (size_t i = 0; i < std::size(kStores); ++i)
        db.exec(QStringLiteral("INSERT INTO STORE (CKNO, CKNAME, CKTYPE) VALUES (?, ?, ?)"),
                {u8(kStores[i].no), u8(kStores[i].name), u8(kStoreTypes[i])});
    for (const Code &c : kUnits)
        db.exec(QStringLiteral("INSERT INTO SPDWB (DWBH, DWMC) VALUES (?, ?)"), {u8(c.no), u8(c.name)});
    for (const Code &c : kCategories)
        db.exec(QStringLiteral("INSERT INTO SPFLB (FLNO, FLNAME) VALUES (?, ?)"), {u8(c.no), u8(c.name)});
    for (const Code &c : kDepartments)
        db.exec(QStringLiteral("INSERT INTO DEPT (BMNO, BMNAME) VALUES (?, ?)"), {u8(c.no), u8(c.name)});
    for (const Party &p : kSuppliers)
        db.exec(QStringLiteral("INSERT INTO CSB (CSNO, CSNAME, LXR, LXDH, LXDZ) VALUES (?, ?, ?, ?, ?)"),
                {u8(p.no), u8(p.name), u8(p.contact), u8(p.phone), u8(p.address)});
    for (const Party &p : kCustomers)
        db.exec(QStringLiteral("INSERT INTO KHB (KHNO, KHNAME, LXR, LXDH, LXDZ) VALUES (?, ?, ?, ?, ?)"),
                {u8(p.no), u8(p.name), u8(p.contact), u8(p.phone), u8(p.address)});
    for (const Staff &s : kStaff)
        db.exec(QStringLiteral("INSERT INTO GZRYB (ZYNO, NAME, ZW) VALUES (?, ?, ?)"),
                {u8(s.no), u8(s.name), u8(s.post)});

    for (const Operator &o : kOperators) {
        db.exec(QStringLiteral("INSERT INTO BMAN (BNNO, BNNAME, BNPOST, BNPASSWORD) VALUES (?, ?, ?, ?)"),
                {u8(o.no), u8(o.name), u8(o.post), password::hash(u8(o.password))});
        for (const char *code : o.rights) {
            // The caption is the one MENU lists; a code MENU does not know is skipped.
            db.exec(QStringLiteral("INSERT INTO SYSRIGHTSET (BNNO, RSFUN, RSNAME, RSRIGHT) "
                                   "SELECT ?, MENUNO, MENUNAME, 1 FROM MENU WHERE MENUNO = ?"),
                    {u8(o.no), u8(code)});
        }
    }
}

std::vector<ProductRow> insertProducts(Db &db)
{
    std::vector<ProductRow> rows;
    QHash<int, int> itemOfCategory;
    for (const Product &p : kProducts) {
        const Money cost = cents(p.costCents);
        const Money retail = cents(p.retailCents);
        const Money margin = retail - cost;
        // Wholesale halfway between cost and retail, the lowest price a fifth of the way up.
        const Money wholesale = (cost + margin.times(0.5)).roundedToCents();
        const Money lowest = (cost + margin.times(0.2)).roundedToCents();
        const bool appliance = p.category == 4;
        ProductRow row{productNumber(1000 + p.category + 1, ++itemOfCategory[p.category]), u8(p.name), u8(p.unit),
                       cost, p.category};
        db.exec(QStringLiteral("INSERT INTO SPB (SPNO, SPNAME, SPLB, SPDW, BZJG, ZDJG, PFJG, KCMAX, KCMIN, CBJG, BZ, "
                               "QSGYS, XSFS, BMNO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {row.no, row.name, u8(kCategories[p.category].no), row.unit, retail.toDb(), lowest.toDb(),
                 wholesale.toDb(), appliance ? 30 : 300, appliance ? 3 : 20, cost.toDb(), QString(),
                 u8(kSupplierOfCategory[p.category]),
                 // Drinks are sold on consignment, everything else is bought outright.
                 p.category == 1 ? 1 : 0, u8(kDeptOfCategory[p.category])});
        rows.push_back(row);
    }
    return rows;
}

// One goods receipt as the receipt window saves it: header, lines, one inflow movement per line
// under the receipt's movement number, the stock rows, and one supplier-ledger entry for the total.
void insertReceipt(Db &db, Serials &serials, Ledgers &ledgers, const QDateTime &when,
                   const QString &supplier, const QString &handler, const QString &supplierDocNo,
                   const std::vector<ProductRow> &products, const std::vector<ReceiptLine> &lines)
{
    const QString receiptNo = serials.next(u'J');
    const QString ledgerNo = serials.next(u'F');
    const QString movementNo = serials.next(u'W');
    db.exec(QStringLiteral("INSERT INTO JHDSJB (JHDNO, JHNO, CSNO, JBR, DJDATE, BZ, BNNO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {receiptNo, supplierDocNo, supplier, handler, when, QStringLiteral("演示数据"), kOperator});
    Money total;
    for (const ReceiptLine &line : lines) {
        const ProductRow &p = products.at(size_t(line.product));
        const Money amount = p.cost.times(line.quantity);
        total += amount;
        db.exec(QStringLiteral("INSERT INTO JHDMXB (JHDNO, SPNO, SPNAME, JSDW, SL, DJ, ZJE, XSSL) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                {receiptNo, p.no, p.name, p.unit, line.quantity, p.cost.toDb(), amount.toDb()});
        db.exec(QStringLiteral("INSERT INTO QTJHDMXB (WLNO, JHDNO, SPNO, SPNAME, JSDW, SL, CKNO, WLTYPE, BNNO) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {movementNo, receiptNo, p.no, p.name, p.unit, line.quantity, line.store, kInflow, kOperator});
        if (db.execCount(QStringLiteral("UPDATE YPDSJB SET CKKCSL = CKKCSL + ? WHERE CKNO = ? AND SPNO = ?"),
                         {line.quantity, line.store, p.no})
            == 0)
            db.exec(QStringLiteral("INSERT INTO YPDSJB (CKNO, SPNO, CKKCSL, CKPDSL, CKGXKCL, CKGXKCBZ) "
                                   "VALUES (?, ?, ?, 0, 0, 0)"),
                    {line.store, p.no, line.quantity});
    }
    // A receipt raises what the shop owes the supplier: a debit entry, as the receipt procedure writes it
// (the unused side stays NULL, as the program leaves it).
    LedgerState &ledger = ledgers[supplier];
    ledger.balance += total;
    db.exec(QStringLiteral("INSERT INTO GYSJSWLB (JSNO, CSNO, ZY, PZHM, DJBH, JF, DF, JD, YE, BNNO, XH) "
                           "VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?)"),
            {ledgerNo, supplier, QStringLiteral("进货入库"), supplierDocNo, receiptNo, total.toDb(), kDebit,
             ledger.balance.toDb(), kOperator, ++ledger.entries});
}

// A payment to a supplier lowers what the shop owes: a credit entry, as the payment window writes it.
void insertPayment(Db &db, Serials &serials, Ledgers &ledgers, const QString &supplier, const Money &amount,
                   const QString &voucher)
{
    LedgerState &ledger = ledgers[supplier];
    ledger.balance -= amount;
    db.exec(QStringLiteral("INSERT INTO GYSJSWLB (JSNO, CSNO, ZY, PZHM, JF, DF, JD, YE, BNNO, XH) "
                           "VALUES (?, ?, ?, ?, NULL, ?, ?, ?, ?, ?)"),
            {serials.next(u'F'), supplier, QStringLiteral("付货款"), voucher, amount.toDb(), kCredit,
             ledger.balance.toDb(), kOperator, ++ledger.entries});
}

// How many of a product the first delivery brings: fewer of the dearer goods.
double firstQuantity(const ProductRow &p)
{
    const std::int64_t yuan = p.cost.raw() / Money::Scale;
    if (yuan >= 100)
        return 6;
    if (yuan >= 30)
        return 12;
    if (yuan >= 10)
        return 36;
    if (yuan >= 2)
        return 60;
    return 120;
}

} // namespace

void insertDemoData(Db &db)
{
    insertMasterData(db);
    const std::vector<ProductRow> products = insertProducts(db);

    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime when(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    Serials serials(when.date());
    Ledgers ledgers;
    const QString mainStore = QStringLiteral("001");
    const QString sampleStore = QStringLiteral("002");
    const QString shopFloor = QStringLiteral("003");
    const QString branch = QStringLiteral("004");

    // One receipt per supplier and receiving store: the receipt window allows a product only once
    // per receipt.
    for (int category = 0; category < int(std::size(kCategories)); ++category) {
        const QString supplier = u8(kSupplierOfCategory[category]);
        const QString handler = category % 2 ? QStringLiteral("002") : QStringLiteral("001");
        QMap<QString, std::vector<ReceiptLine>> byStore;
        for (int i = 0; i < int(products.size()); ++i) {
            const ProductRow &p = products.at(size_t(i));
            if (p.category != category)
                continue;
            byStore[mainStore].push_back({i, firstQuantity(p), mainStore});
            if (category == 4) {
                // One of each appliance goes on show in the sample store.
                byStore[sampleStore].push_back({i, 1, sampleStore});
            } else {
                // Everyday goods also go straight to the shop floor, every other one to the branch.
                byStore[shopFloor].push_back({i, firstQuantity(p) / 2, shopFloor});
                if (i % 2 == 0)
                    byStore[branch].push_back({i, firstQuantity(p) / 4, branch});
            }
        }
        int delivery = 0;
        for (auto it = byStore.cbegin(); it != byStore.cend(); ++it) {
            const QString docNo = QStringLiteral("SH%1-%2").arg(supplier).arg(++delivery, 2, 10, QLatin1Char('0'));
            insertReceipt(db, serials, ledgers, when, supplier, handler, docNo, products, it.value());
        }
    }
    // Part of the food supplier's bill is already paid.
    insertPayment(db, serials, ledgers, QStringLiteral("001"), Money::fromYuan(500), QStringLiteral("ZP0001"));
    serials.save(db);
    // The demo shop's tills take a scanner's codes at once (quick scan); a new shop starts with the
    // ordinary entry.
    db.exec(QStringLiteral("INSERT INTO SYSVARIABLE (VRNAME, VRVALUE, VRSCRIPT) SELECT ?, ?, ?"
                           " WHERE NOT EXISTS (SELECT 1 FROM SYSVARIABLE WHERE VRNAME = ?)"),
            {QStringLiteral("isQuickScan"), QStringLiteral("-1"), u8("快速扫码"), QStringLiteral("isQuickScan")});
    db.exec(QStringLiteral("UPDATE SYSVARIABLE SET VRVALUE = '-1' WHERE VRNAME = 'isQuickScan'"));
}

} // namespace schema::detail
