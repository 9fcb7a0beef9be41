#include "sales/QuickSearch.h"

#include "core/Db.h"
#include "core/Gbk.h"

#include <QSqlQuery>

#include <algorithm>
#include <iterator>

namespace sales {

namespace {

// First GB2312 code of each initial in level 1 (0xB0A1 to 0xD7F9, sorted by pinyin); no syllable
// begins with i, u or v.
struct InitialStart
{
    quint16 code;
    char initial;
};
constexpr InitialStart kInitials[] = {
    {0xB0A1, 'a'}, {0xB0C5, 'b'}, {0xB2C1, 'c'}, {0xB4EE, 'd'}, {0xB6EA, 'e'}, {0xB7A2, 'f'},
    {0xB8C1, 'g'}, {0xB9FE, 'h'}, {0xBBF7, 'j'}, {0xBFA6, 'k'}, {0xC0AC, 'l'}, {0xC2E8, 'm'},
    {0xC4C3, 'n'}, {0xC5B6, 'o'}, {0xC5BE, 'p'}, {0xC6DA, 'q'}, {0xC8BB, 'r'}, {0xC8F6, 's'},
    {0xCBFA, 't'}, {0xCDDA, 'w'}, {0xCEF4, 'x'}, {0xD1B9, 'y'}, {0xD4D1, 'z'},
};
constexpr quint16 kLevelOneEnd = 0xD7F9;

QChar initialOf(QChar c)
{
    if (c.unicode() < 0x80)
        return c.isLetterOrNumber() ? c.toLower() : QChar(u' ');
    const QByteArray bytes = gbk::encode(QString(c));
    if (bytes.size() != 2)
        return QChar(u' ');
    const quint16 code = quint16(quint8(bytes[0]) << 8 | quint8(bytes[1]));
    if (code < kInitials[0].code || code > kLevelOneEnd)
        return QChar(u' ');
    const auto next = std::upper_bound(std::begin(kInitials), std::end(kInitials), code,
                                       [](quint16 v, const InitialStart &s) { return v < s.code; });
    return QChar(QLatin1Char(std::prev(next)->initial));
}

} // namespace

QString pinyinInitials(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.isLowSurrogate())
            continue; // outside GB2312 altogether: the pair gives one blank, from its high half
        out += c.isHighSurrogate() ? QChar(u' ') : initialOf(c);
    }
    return out;
}

QuickMatch quickSearchMatch(const QString &rawQuery, const QString &code, const QString &name)
{
    const QString query = rawQuery.trimmed();
    if (query.isEmpty())
        return QuickMatch::None;
    const QString trimmedCode = code.trimmed();
    if (trimmedCode.compare(query, Qt::CaseInsensitive) == 0)
        return QuickMatch::CodeExact;
    if (trimmedCode.startsWith(query, Qt::CaseInsensitive))
        return QuickMatch::CodePrefix;
    if (name.contains(query, Qt::CaseInsensitive))
        return QuickMatch::Name;
    if (pinyinInitials(name).contains(query.toLower()))
        return QuickMatch::NameInitials;
    return QuickMatch::None;
}

QList<QuickSearchHit> quickSearchProducts(Db &db, const QString &query, int limit)
{
    QList<QuickSearchHit> hits;
    if (query.trimmed().isEmpty() || limit <= 0)
        return hits;
    // Initials cannot be matched in SQL, so the catalogue's codes and names are read and matched here.
    QSqlQuery q = db.exec(QStringLiteral("SELECT SPNO, SPNAME FROM SPB ORDER BY SPNO"));
    while (q.next()) {
        QuickSearchHit h{q.value(0).toString(), q.value(1).toString(), QuickMatch::None};
        h.match = quickSearchMatch(query, h.code, h.name);
        if (h.match != QuickMatch::None)
            hits << h;
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const QuickSearchHit &a, const QuickSearchHit &b) { return int(a.match) > int(b.match); });
    if (hits.size() > limit)
        hits.resize(limit);
    return hits;
}

} // namespace sales
