#pragma once

#include "core/Settings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

// The first start's window: the shop's name, telephone and address, and whether to fill the new
// database with the demo shop.
class TfrmFirstStart final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmFirstStart(QWidget *parent = nullptr);

    StudioSettings studio() const;
    bool demo() const;

private:
    void bitOkClick();

    QLineEdit *edName;
    QLineEdit *edTel;
    QLineEdit *edAddress;
    QCheckBox *cbDemo;
};

namespace firststart {

// True when there is nothing yet to start on: no settings file and no SQLite database at the
// place the settings name.
bool needed();
// Writes the settings file and creates the database through wickset's own installation, with
// the demo shop when asked. Returns an empty text, or what failed.
QString apply(const StudioSettings &studio, bool demo);

} // namespace firststart
