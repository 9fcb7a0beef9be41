#include "core/uComm.h"

#include "core/Password.h"
#include "core/Settings.h"
#include "core/uBaseDataModule.h"

#include <QDateTime>
#include <QSqlQuery>

#include <cstdint>

QString CurrentOperatorNo;
QString CurrentOperatorName;
QString CurrentOperatorPassword;
QString CurrentOperatorPost;
QString UnitName;
QString UnitTel;
QString UnitOther;
QString CurrentDocumentNo;

bool CurrentOperatorPasswordIs(const QString &clear)
{
    return password::verify(CurrentOperatorPassword, clear);
}

void ClearLoginState()
{
    CurrentOperatorNo.clear();
    CurrentOperatorName.clear();
    CurrentOperatorPassword.clear();
    CurrentOperatorPost.clear();
    CurrentDocumentNo.clear();
}

void ReadUnitSettings()
{
    const StudioSettings s = settings::readStudio();
    UnitName = s.unitName;
    UnitTel = s.unitTel;
    UnitOther = s.unitOther;
}

QString DateTimeToStr(const QDateTime &value)
{
    return value.toString(settings::shortDateFormat() + QStringLiteral(" HH:mm:ss"));
}

namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Unit written after a non-zero digit at positions 1..9 of the 12-character field.
const QString kUnits = QStringLiteral("亿仟佰拾万仟佰拾元");

QChar capital(QChar digit)
{
    return kDigits.at(digit.digitValue());
}

// The positional conversion of the sale bill for 0 <= yuan <= 999,999,999: the amount is
// written as a 12-character field ("    12345.67") and walked position by position.
QString positionalCapitals(std::int64_t yuan, int fen)
{
    const QString field = (QString::number(yuan) + u'.' + QStringLiteral("%1").arg(fen, 2, 10, QChar(u'0')))
                              .rightJustified(12, u' ');
    QString r;
    int zeros = 0;
    for (int pos = 1; pos <= 10; ++pos) {
        const QChar c = field.at(pos - 1);
        if (c == u' ')
            continue;
        if (c == u'.') {
            if (field.at(8) == u'0') {
                r.chop(1);
                r += u'元';
            }
            continue;
        }
        if (c != u'0') {
            r += capital(c);
            r += kUnits.at(pos - 1);
            zeros = 0;
            continue;
        }
        const QString t = zeros == 0 ? QStringLiteral("零") : QString();
        if (pos == 5) {
            if (r.endsWith(u'零')) {
                r.chop(1);
                r += QStringLiteral("万零");
            } else {
                r += u'万';
            }
        }
        r += t;
        ++zeros;
    }
    const QChar j = field.at(10);
    const QChar f = field.at(11);
    if (j == u'0' && f == u'0') {
        r += u'整';
    } else if (j == u'0') {
        r += u'零';
        r += capital(f);
        r += u'分';
    } else {
        if (field.at(8) == u'0')
            r += u'零';
        r += capital(j);
        r += u'角';
        if (f != u'0') {
            r += capital(f);
            r += u'分';
        }
    }
    return r;
}

// Below one yuan: only the 角 and 分 that are there.
QString fractionOnly(int fen)
{
    if (fen == 0)
        return QStringLiteral("零元整");
    QString r;
    if (fen / 10) {
        r += kDigits.at(fen / 10);
        r += u'角';
    }
    if (fen % 10) {
        r += kDigits.at(fen % 10);
        r += u'分';
    }
    return r;
}

// A whole number below 1e8 without "元整" (the count of 亿 in larger amounts).
QString wholeCapitals(std::int64_t n)
{
    QString r = positionalCapitals(n, 0);
    r.chop(2);
    return r;
}

} // namespace

QString MoneyToCapitals(Money amount)
{
    // Whole fen, half away from zero, on the magnitude (unsigned: the extremes of Money fit).
    const std::int64_t raw = amount.raw();
    const std::uint64_t magnitude = raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    const std::uint64_t cents = (magnitude + 50) / 100;
    const QString sign = raw < 0 && cents > 0 ? QStringLiteral("负") : QString();
    const auto yuan = static_cast<std::int64_t>(cents / 100);
    const int fen = int(cents % 100);
    if (yuan == 0)
        return sign + fractionOnly(fen);
    constexpr std::int64_t yi = 100000000;
    if (yuan < yi)
        return sign + positionalCapitals(yuan, fen);
    // From one 亿 on: the count of 亿, then the rest as its own amount. A rest below 1000万
    // is joined with 零; a rest of no whole yuan keeps only 元 and its 角/分.
    const std::int64_t rest = yuan % yi;
    QString r = sign + wholeCapitals(yuan / yi) + u'亿';
    if (rest == 0)
        return r + positionalCapitals(0, fen);
    if (rest < yi / 10)
        r += u'零';
    return r + positionalCapitals(rest, fen);
}

QChar NumericKeyFilter(QChar key)
{
    if (key == QChar(8) || key == u'.' || (key >= u'0' && key <= u'9'))
        return key;
    return QChar(0);
}

namespace {
OfflineRightSource &offlineRightSource()
{
    static OfflineRightSource source;
    return source;
}
} // namespace

void SetOfflineRightSource(OfflineRightSource source)
{
    offlineRightSource() = std::move(source);
}

bool ReadRight(const QString &operatorNo, const QString &functionCode)
{
    if (offlineRightSource()) {
        if (const std::optional<bool> offline = offlineRightSource()(operatorNo, functionCode))
            return *offline;
    }
    QSqlQuery q = appDb().exec(QStringLiteral("SELECT RSRIGHT FROM SYSRIGHTSET WHERE BNNO = ? AND RSFUN = ?"),
                               {operatorNo, functionCode});
    const bool granted = q.next() && q.value(0).toInt() != 0;
    q.finish();
    return granted;
}

bool HasRight(const QString &operatorNo, const QString &functionCode)
{
    try {
        return ReadRight(operatorNo, functionCode);
    } catch (const std::exception &) {
        return false;
    }
}

QString GetSysVariable(const QString &name)
{
    try {
        QSqlQuery q = appDb().exec(QStringLiteral("SELECT VRVALUE FROM SYSVARIABLE WHERE VRNAME = ?"), {name});
        return q.next() ? q.value(0).toString() : QString();
    } catch (const std::exception &) {
        return {};
    }
}
