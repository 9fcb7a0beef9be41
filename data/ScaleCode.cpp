#include "data/ScaleCode.h"

#include <QSqlQuery>

namespace scale {

namespace {

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

int digitAt(QStringView s, qsizetype i)
{
    return s.at(i).unicode() - '0';
}

// The weighted products of the value check digit (the "2-", "3", "5+" and "5-" weights).
constexpr int kTwoMinus[10] = {0, 2, 4, 6, 8, 9, 1, 3, 5, 7};
constexpr int kThree[10] = {0, 3, 6, 9, 2, 5, 8, 1, 4, 7};
constexpr int kFivePlus[10] = {0, 5, 1, 6, 2, 7, 3, 8, 4, 9};
constexpr int kFiveMinus[10] = {0, 5, 9, 4, 8, 3, 7, 2, 6, 1};

qint64 pow10(int n)
{
    qint64 v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// a / b rounded half up, for non-negative a and positive b.
qint64 divRound(__int128 a, __int128 b)
{
    return static_cast<qint64>((2 * a + b) / (2 * b));
}

} // namespace

QString Format::problem() const
{
    if (length != 13 && length != 18)
        return QStringLiteral("条码长度只能是13或18位");
    if (prefix.isEmpty() || !allDigits(prefix) || prefix.size() >= length)
        return QStringLiteral("前缀必须是数字");
    if (valueUnit <= 0)
        return QStringLiteral("数值单位必须大于0");
    if (kind == ValueKind::Weight && valueUnit != 1 && valueUnit != 10)
        return QStringLiteral("重量单位只能是1克或10克");
    if (pluLength < 1 || valueLength < 1 || valueLength > 9)
        return QStringLiteral("商品号和数值的长度必须大于0");
    if (innerCheck && valueLength != 4 && valueLength != 5)
        return QStringLiteral("数值校验位只用于4位或5位的数值");
    // Every field between the prefix and the code's own check digit, none over another.
    const int firstFree = int(prefix.size()) + 1;
    const int checkPos = length;
    const int valueFrom = innerCheck ? valueStart - 1 : valueStart;
    const int valueTo = valueStart + valueLength - 1;
    const int pluTo = pluStart + pluLength - 1;
    if (pluStart < firstFree || pluTo >= checkPos || valueFrom < firstFree || valueTo >= checkPos)
        return QStringLiteral("商品号或数值的位置超出条码");
    if (!(pluTo < valueFrom || valueTo < pluStart))
        return QStringLiteral("商品号与数值的位置重叠");
    return {};
}

Format commonFormat()
{
    Format f;
    f.no = 1;
    f.name = QStringLiteral("13位金额码");
    return f;
}

int checkDigit(QStringView body)
{
    int sum = 0;
    // From the right: the digit next to the check digit weighs 3, the next 1, and so on.
    for (qsizetype i = body.size() - 1, w = 3; i >= 0; --i, w = 4 - w)
        sum += w * digitAt(body, i);
    return (10 - sum % 10) % 10;
}

bool checkDigitOk(QStringView code)
{
    return code.size() >= 2 && allDigits(code) && checkDigit(code.left(code.size() - 1)) == digitAt(code, code.size() - 1);
}

int valueCheckDigit(QStringView v)
{
    if (!allDigits(v))
        return -1;
    if (v.size() == 4) {
        const int sum = kTwoMinus[digitAt(v, 0)] + kTwoMinus[digitAt(v, 1)] + kThree[digitAt(v, 2)]
            + kFiveMinus[digitAt(v, 3)];
        return (sum * 3) % 10;
    }
    if (v.size() == 5) {
        const int sum = kFivePlus[digitAt(v, 0)] + kTwoMinus[digitAt(v, 1)] + kFiveMinus[digitAt(v, 2)]
            + kFivePlus[digitAt(v, 3)] + kTwoMinus[digitAt(v, 4)];
        const int target = (10 - sum % 10) % 10;
        // The digit whose "5-" product is the difference to the next multiple of ten.
        for (int d = 0; d < 10; ++d)
            if (kFiveMinus[d] == target)
                return d;
    }
    return -1;
}

Decoded decode(const QList<Format> &formats, const QString &code)
{
    Decoded out;
    const QString c = code.trimmed();
    if (!allDigits(c))
        return out;
    // Of the formats whose length and prefix fit, the one with the longest prefix decides ("21"
    // before "2"), then the first in the order given.
    const Format *best = nullptr;
    for (const Format &f : formats) {
        if (c.size() != f.length || !c.startsWith(f.prefix) || !f.problem().isEmpty())
            continue;
        if (!best || f.prefix.size() > best->prefix.size())
            best = &f;
    }
    if (best) {
        const Format &f = *best;
        out.format = f;
        if (!checkDigitOk(c)) {
            out.status = Status::BadCheckDigit;
            return out;
        }
        const QStringView value = QStringView(c).mid(f.valueStart - 1, f.valueLength);
        if (f.innerCheck && valueCheckDigit(value) != digitAt(c, f.valueStart - 2)) {
            out.status = Status::BadValueCheck;
            return out;
        }
        out.plu = c.mid(f.pluStart - 1, f.pluLength);
        const qint64 v = value.toLongLong();
        if (f.kind == ValueKind::Weight)
            out.grams = v * f.valueUnit;
        else
            out.price = Money::fromRaw(v * f.valueUnit * (Money::Scale / 100));
        out.status = Status::Decoded;
        return out;
    }
    return out;
}

std::optional<QString> encode(const Format &f, const QString &plu, qint64 value)
{
    if (!f.problem().isEmpty() || plu.size() > f.pluLength || !allDigits(plu) || value < 0
        || value >= pow10(f.valueLength))
        return std::nullopt;
    QString body(f.length - 1, u'0');
    body.replace(0, f.prefix.size(), f.prefix);
    body.replace(f.pluStart - 1, f.pluLength, plu.rightJustified(f.pluLength, u'0'));
    const QString v = QString::number(value).rightJustified(f.valueLength, u'0');
    body.replace(f.valueStart - 1, f.valueLength, v);
    if (f.innerCheck)
        body[f.valueStart - 2] = QChar(u'0' + valueCheckDigit(v));
    return body + QChar(u'0' + checkDigit(body));
}

std::optional<PrintedLabel> labelFor(const Format &format, const QString &plu, qint64 grams, Money unitPrice)
{
    if (grams < 0 || unitPrice.isNegative() || format.valueUnit <= 0)
        return std::nullopt;
    const qint64 cents = divRound(__int128(unitPrice.raw()) * grams, __int128(1000) * 100);
    const qint64 value = format.kind == ValueKind::Weight ? divRound(grams, format.valueUnit)
                                                          : divRound(cents, format.valueUnit);
    const std::optional<QString> code = encode(format, plu, value);
    if (!code)
        return std::nullopt;
    return PrintedLabel{*code, Money::fromRaw(cents * 100)};
}

QString Line::quantityText() const
{
    QString s = QStringLiteral("%1.%2").arg(thousandths / 1000).arg(thousandths % 1000, 3, 10, QChar(u'0'));
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

Line resolve(const Decoded &decoded, const ProductByPlu &findProduct)
{
    Line line;
    line.decoded = decoded;
    switch (decoded.status) {
    case Status::NotScale:
        line.outcome = Outcome::NotScale;
        return line;
    case Status::BadCheckDigit:
    case Status::BadValueCheck:
        line.outcome = Outcome::BadCheckDigit;
        return line;
    case Status::Decoded:
        break;
    }
    const std::optional<Product> product = findProduct(decoded.plu);
    if (!product) {
        line.outcome = Outcome::UnknownPlu;
        return line;
    }
    line.product = *product;
    const qint64 unitRaw = product->unitPrice.raw();
    if (decoded.format.kind == ValueKind::Weight) {
        line.thousandths = decoded.grams;
        // unit price × grams ÷ 1000, in whole fen
        const qint64 cents = unitRaw < 0 ? 0 : divRound(__int128(unitRaw) * decoded.grams, __int128(1000) * 100);
        line.amount = Money::fromRaw(cents * 100);
    } else {
        if (unitRaw <= 0) {
            line.outcome = Outcome::NoUnitPrice;
            return line;
        }
        // The printed price is the line amount; the quantity is what it buys, to three decimals.
        line.thousandths = divRound(__int128(decoded.price.raw()) * 1000, unitRaw);
        line.amount = decoded.price;
    }
    line.outcome = Outcome::Ok;
    return line;
}

QList<Format> loadFormats(Db &db)
{
    QList<Format> formats;
    QSqlQuery q = db.exec(QStringLiteral("SELECT GSNO, GSMC, QZ, TMCD, PLUWZ, PLUCD, SZLX, SZWZ, SZCD, SZDW, NJYW"
                                         " FROM CZTMGSB ORDER BY GSNO"));
    while (q.next()) {
        Format f;
        f.no = q.value(0).toInt();
        f.name = q.value(1).toString();
        f.prefix = q.value(2).toString().trimmed();
        f.length = q.value(3).toInt();
        f.pluStart = q.value(4).toInt();
        f.pluLength = q.value(5).toInt();
        f.kind = q.value(6).toString().trimmed() == QStringLiteral("0") ? ValueKind::Weight : ValueKind::Price;
        f.valueStart = q.value(7).toInt();
        f.valueLength = q.value(8).toInt();
        f.valueUnit = q.value(9).toInt();
        f.innerCheck = q.value(10).toInt() != 0;
        if (f.problem().isEmpty())
            formats << f;
    }
    return formats;
}

std::optional<Product> findProduct(Db &db, const QString &plu)
{
    QString bare = plu;
    while (bare.size() > 1 && bare.startsWith(u'0'))
        bare.remove(0, 1);
    QSqlQuery q = db.exec(QStringLiteral("SELECT SPNO, SPNAME, SPDW, BZJG, ZDJG FROM SPB WHERE CZBM = ? OR CZBM = ?"
                                         " ORDER BY SPNO"),
                          {plu, bare});
    if (!q.next())
        return std::nullopt;
    Product p;
    p.code = q.value(0).toString();
    p.name = q.value(1).toString();
    p.unit = q.value(2).toString();
    p.unitPrice = Money::fromDb(q.value(3));
    if (!q.value(4).isNull())
        p.lowestPrice = Money::fromDb(q.value(4));
    q.finish();
    return p;
}

Line read(Db &db, const QString &code)
{
    const Decoded decoded = decode(loadFormats(db), code);
    return resolve(decoded, [&db](const QString &plu) { return findProduct(db, plu); });
}

} // namespace scale
