#pragma once

#include "core/Money.h"

#include <QChar>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QDateTime;
class QMenuBar;
class QWidget;

// The login state: process-wide, empty at start. Filled by TfrmBaseDataModule::CheckLogin
// (operator values), by every window's creation (unit values) and by the document windows
// when they save (CurrentDocumentNo).
extern QString CurrentOperatorNo;       // the operator number exactly as typed at login
extern QString CurrentOperatorName;     // BMAN.BNNAME
// BMAN.BNPASSWORD of the operator: the stored salted hash, never the clear password.
// Check a typed password against it with CurrentOperatorPasswordIs().
extern QString CurrentOperatorPassword;
extern QString CurrentOperatorPost;     // BMAN.BNPOST
extern QString UnitName;                // SysSet.ini STUDIO/NAME
extern QString UnitTel;                 // SysSet.ini STUDIO/TEL
extern QString UnitOther;               // SysSet.ini STUDIO/DL
extern QString CurrentDocumentNo;       // serial number of the document saved last

// True when the typed text is the logged-in operator's password.
bool CurrentOperatorPasswordIs(const QString &clear);
// Empties the operator values (program end, tests).
void ClearLoginState();
// Re-reads SysSet.ini into UnitName, UnitTel and UnitOther.
void ReadUnitSettings();

// A date and time in the local format: the short date format (settings::shortDateFormat)
// and the time as hh:mm:ss.
QString DateTimeToStr(const QDateTime &value);

// The amount in Chinese capitals as printed on sale bills ("壹拾贰元叁角肆分"), rounded to
// whole fen first. Amounts below one yuan read 伍角 / 伍分 / 零元整, whole 亿 amounts 壹亿元整;
// a negative amount reads as "负" followed by the wording of its magnitude.
QString MoneyToCapitals(Money amount);

// Key filter of the numeric entry boxes: Backspace, "." and the digits pass unchanged,
// every other character becomes code 0 (the caller swallows the key).
QChar NumericKeyFilter(QChar key);

// Whether the operator holds the right to the function (a main-menu command's component
// name). A failing query reads as no right.
bool HasRight(const QString &operatorNo, const QString &functionCode);
// The same question where the answer opens a window: a query that fails throws its DbError (a lost
// connection must not be shown as a missing right); false only when the answer finds no right.
bool ReadRight(const QString &operatorNo, const QString &functionCode);
// Where HasRight reads a right while the server cannot be reached (the offline selling snapshot, in a
// layer above): a value answers, nullopt sends the question to the server as usual.
using OfflineRightSource = std::function<std::optional<bool>(const QString &operatorNo, const QString &functionCode)>;
void SetOfflineRightSource(OfflineRightSource source);

// Enables each command directly under the top-level menus 2 .. N-1 of the menu bar exactly
// when CurrentOperatorNo has its right; the first and the last menu are never touched.
// (Defined in tw_core.)
void ApplyMenuRights(QMenuBar *menuBar);
// The same for every menu bar the window owns.
void ApplyMenuRights(QWidget *window);
// The commands ApplyMenuRights sets: those directly under the top-level menus 2 .. N-1.
QList<QAction *> RightControlledCommands(QMenuBar *menuBar);

// The value of a SYSVARIABLE row; empty when the row is missing or the query fails.
QString GetSysVariable(const QString &name);
