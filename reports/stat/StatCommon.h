#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Db;
class QComboBox;
class QDateEdit;
class QButtonGroup;
class QGroupBox;
class QPushButton;
class QTableView;
class ResultGridModel;
class QWidget;

// Small pieces the statistics and analysis windows share.
namespace stat {

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text);

// A lookup list: each row shows its name and carries its key (Qt::UserRole).
QComboBox *makeLookup(QWidget *parent, const char *name);
// Fills a lookup list from a statement of (key, name) rows after the given leading rows; a
// statement the database refuses leaves the list with the leading rows only.
void fillLookup(QComboBox *list, Db &db, const QString &sql, const QList<QPair<QString, QString>> &leading = {});
QString lookupKey(const QComboBox *list);
// A date picker with its calendar, showing today.
QDateEdit *makeDate(QWidget *parent, const char *name);

// A radio group: a group box holding its radio buttons, whose ids in `buttons` are the item indexes.
QGroupBox *makeRadioGroup(QWidget *parent, const char *name, const QString &title, const QStringList &items,
                          int checked, QButtonGroup **buttons);
// A read-only grid over a result model, whole rows selected.
QTableView *makeGrid(QWidget *parent, const char *name, ResultGridModel *model);
// A one-digit code: the chosen item index of a radio group.
QString itemCode(const QButtonGroup *buttons);

// The busy cursor while a statistic runs; restored when it ends, also by an error.
class BusyCursor final
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace stat
