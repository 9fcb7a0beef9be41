#pragma once

#include <QString>

class QPushButton;
class QWidget;

// Small pieces the statistics and analysis windows share.
namespace stat {

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text);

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
