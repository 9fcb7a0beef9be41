#pragma once

#include "core/Settings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

// The first start's window: the shop's name, telephone and address, whether the tills take a
// scanner's codes at once (quick scan), and whether to fill a new database with the demo shop.
// When the database exists already (made by `wickset --demo`, run.sh --demo or the launcher)
// there is nothing to fill and the demo choice is not offered.
class TfrmFirstStart final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFirstStart(QWidget *parent = nullptr, bool databaseExists = false);

    StudioSettings studio() const;
    bool demo() const;
    bool quickScan() const;

private:
    void bitOkClick();

    QLineEdit *edName;
    QLineEdit *edTel;
    QLineEdit *edAddress;
    QCheckBox *cbQuickScan;
    QCheckBox *cbDemo;
};

namespace firststart {

// True at the first start on this machine's embedded database: no settings file yet, whether or
// not the database was made before the program started.
bool needed();
// True when the SQLite database the settings name is there already.
bool databaseExists();
// Creates the database through wickset's own installation when it is not there yet (with the
// demo shop when asked), stores the quick-scan choice in it and writes the settings file.
// Returns an empty text, or what failed.
QString apply(const StudioSettings &studio, bool demo, bool quickScan = true);

} // namespace firststart
