#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;
class QWidget;

// The program's look on screen, kept in this one place: the interface face and its size, the
// Fusion style with one palette, the icon theme and the icons of the main buttons. Printed
// reports, receipts and labels are not touched: they keep the faces their layouts name.
namespace look {

// The interface faces in order: Noto Sans CJK SC, then WenQuanYi and Droid Sans Fallback, then
// whatever sans-serif face fontconfig offers.
QStringList interfaceFamilies();
// The point size of the interface. Points, not pixels: the text grows with the screen's DPI and
// with QT_SCALE_FACTOR.
constexpr int kInterfacePointSize = 10;
// The interface font at its usual size, or at pointSize (the tills' large figures).
QFont interfaceFont(int pointSize = kInterfacePointSize);

// Colours the windows use beyond the palette's own roles.
enum class Colour {
    EntryField,    // the tills' yellow entry fields, the design's cue for "type here"
    ReadOnlyField, // background of read-only edit boxes
    Figure,        // large figures on the start page
};
QColor colour(Colour which);

// The one palette of the program (Fusion style).
QPalette palette();

// The icon theme used when the desktop names none (or only the bare hicolor one): Adwaita,
// from Debian's adwaita-icon-theme, installed by scripts/install-deps.sh.
QString fallbackIconTheme();
// A freedesktop icon by its name, empty when neither the desktop's theme nor the fallback has it.
QIcon themeIcon(const QString &name);
// The freedesktop icon name for a button caption as the design writes it ("&S保存", "[F8]查询",
// "退出ESC"): save, cancel, print, preview, find, delete, exit; empty for any other caption.
QString iconNameForCaption(const QString &caption);
// Puts the icon of its caption on every push button of the window that has none yet; the
// captions stay as they are. The base window calls it when it is first shown.
void decorateButtons(QWidget *window);

// Sets the style, palette, font and icon theme on the application. Called once at start-up, and by
// the tests that look at windows as the user sees them.
void apply(QApplication *application);

} // namespace look
