#include "reports/stat/StatCommon.h"

#include "core/Db.h"
#include "reports/query/GridFit.h"
#include "reports/stat/ResultGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableView>
#include <QCursor>
#include <QPushButton>

namespace stat {

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

QComboBox *makeLookup(QWidget *parent, const char *name)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setMinimumWidth(120);
    return list;
}

void fillLookup(QComboBox *list, Db &db, const QString &sql, const QList<QPair<QString, QString>> &leading)
{
    list->clear();
    for (const auto &row : leading)
        list->addItem(row.second, row.first);
    try {
        QSqlQuery q = db.exec(sql);
        while (q.next())
            list->addItem(q.value(1).toString(), q.value(0).toString());
    } catch (const DbError &) {
        // The list stays as it is: the window opens without it.
    }
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

QString lookupKey(const QComboBox *list)
{
    return list->currentIndex() < 0 ? QString() : list->currentData().toString();
}

QDateEdit *makeDate(QWidget *parent, const char *name)
{
    auto *date = new QDateEdit(QDate::currentDate(), parent);
    date->setObjectName(QLatin1String(name));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return date;
}

QGroupBox *makeRadioGroup(QWidget *parent, const char *name, const QString &title, const QStringList &items,
                          int checked, QButtonGroup **buttons)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    auto *group = new QButtonGroup(box);
    auto *row = new QHBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items.at(i), box);
        group->addButton(radio, i);
        row->addWidget(radio);
    }
    if (checked >= 0 && checked < items.size())
        group->button(checked)->setChecked(true);
    if (buttons)
        *buttons = group;
    return box;
}

QTableView *makeGrid(QWidget *parent, const char *name, ResultGridModel *model)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(20);
    query::fitColumnsOnReset(grid, [model](int column) {
        return column < model->columns().size() ? query::schemaWidthOf(model->columns().at(column).name) : 0;
    });
    return grid;
}

QString itemCode(const QButtonGroup *buttons)
{
    return QString::number(std::max(0, buttons->checkedId()));
}

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace stat
