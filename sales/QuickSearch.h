#pragma once

#include <QList>
#include <QString>

class Db;

// Finding a product at the till by part of its code, part of its name, or the pinyin initials of
// its name ("klp" finds 康乐牌矿泉水). The initials come from the order of GB2312's first level of
// characters, which is sorted by pinyin; no dictionary or service is needed.
namespace sales {

// The lower-case pinyin initial of each character: GB2312 level-1 characters by their reading,
// ASCII letters and digits as themselves (lower case), anything else as a blank so that a query
// never matches across it.
QString pinyinInitials(const QString &text);

enum class QuickMatch { None, NameInitials, Name, CodePrefix, CodeExact };

// How well a product matches a query (trimmed, case ignored); the better matches rank higher.
QuickMatch quickSearchMatch(const QString &query, const QString &code, const QString &name);

struct QuickSearchHit
{
    QString code;
    QString name;
    QuickMatch match = QuickMatch::None;
};

// The products of the catalogue that match, best first, then by code; at most `limit`.
QList<QuickSearchHit> quickSearchProducts(Db &db, const QString &query, int limit = 50);

} // namespace sales
