// The scripts of the harness checks: kept out of the test class so that moc never reads them.

#include "tests/harness/HarnessCases.h"

namespace harness {

namespace {
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

QList<PassCase> passingScripts()
{
    return {
        {"loginRetryThenMainWindow", text(R"(# a wrong password first
login 001 999
message 信息提示 工号密码输入错误，请重新输入！
expect-focus edOperatorNo
expect-window 系统登录
login 001 582
expect-window 主窗口
expect sbHintInfo:1 操作员：测试
expect-match sbHintInfo:1 "^操作员："
)")},
        {"childWindowControls", text(R"(login 001 582
menu miOpen
expect-window 子窗口
type edA hello
key edA Enter
expect-focus edB
type edB "a b"
click bitOk
expect lbChosen "hello|a b"
type edDigits 1x2y3
expect edDigits 123
click cbFlag
expect cbFlag true
click rgKind:2
expect rgKind 2
expect rgKind:2 true
choose lcbStore 002
expect lbChosen "store 002"
expect lcbStore 分仓
spin seCount 7
expect seCount 7
date dtDate 2026-12-15
expect dtDate 2026-12-15
expect-rows sgLines 4
expect-cell sgLines 1 1 苹果
dblclick sgLines 2
expect lbChosen "row 2"
select sgLines 1 0
expect sgLines 01
expect-focus sgLines
set edB 直接
expect edB 直接
type edB ""
expect edB ""
expect-enabled bitOff false
expect-visible bitOk true
close
expect-window 主窗口
)")},
        {"windowStartupWorkRunsFirst", text("login 001 582\n"
                    "menu miOpen\n"
                    "expect lbReady ready\n")},
        {"exitHandlerMessage", text(R"(login 001 582
menu miOpen
type edA bad
focus edB
message 信息提示 口令不正确，请重新输入！
expect-focus edA
)")},
        {"clickRunsExitHandlerFirst", text(R"(login 001 582
menu miOpen
type edA bad
click bitOk
message 信息提示 口令不正确，请重新输入！
)")},
        {"questionYes", text(R"(login 001 582
answer Yes
menu miAsk
message 信息提示 确定要注销吗？
expect lbResult yes
)")},
        {"questionNo", text(R"(login 001 582
answer no
menu miAsk
message 信息提示 确定要注销吗？
expect lbResult no
)")},
        {"twoMessagesInOrder", text(R"(login 001 582
menu miTwo
message 信息提示 第一条
message 警告 第二条
)")},
        {"commandsByName", text(R"(login 001 582
menu miLoose
expect lbResult loose
expect-enabled miDisabled false
expect-enabled miOpen true
expect-visible miHidden false
expect-enabled miSub false
)")},
        {"sqlTextForm", text(R"(expect-sql "SELECT N, M, F, S, D FROM T ORDER BY N DESC" "3|125000|12.5|苹果|2026-12-15 08:30:00\n0||0||"
expect-sql "SELECT COUNT(*) FROM T WHERE N > 5" 0
expect-sql "SELECT S FROM T WHERE N > 5" ""
)")},
        {"printing", text(R"(login 001 582
menu miPrint
expect-printed 打印测试
expect-printed 12.50
)")},
        {"quotedArguments", text(R"(login 001 582
menu miOpen
type edA "say \"hi\" \\ ok"
expect edA "say \"hi\" \\ ok"
set edB   "two  blanks"
expect edB "two  blanks"
)")},
        {"keyToFocusedControl", text(R"(login 001 582
menu miOpen
focus edA
key - x
key - Enter
key - y
expect edA x
expect edB y
)")},
        {"programClosedByScript", text(R"(login 001 582
menu N13
)")},
    };
}

QList<FailCase> failingScripts()
{
    return {
        {"failingCheckReportsItsLine", text(R"(# comment
login 001 582

# another comment
expect-window 主窗口
expect lbResult "something"
expect-window 主窗口
)"), QStringList(), text(R"(^line 6: expect lbResult: expected "something", found ""$)")},
        {"unexpectedMessageBox", text(R"(login 001 582
menu miTwo
expect-window 主窗口
)"), QStringList(), text(R"(^line 2: unexpected message box "信息提示" "第一条"$)")},
        {"secondBoxNotExpected", text(R"(login 001 582
menu miTwo
message 信息提示 第一条
)"), QStringList(), text(R"(^line 2: unexpected message box "警告" "第二条"$)")},
        {"messageTextDiffers", text(R"(login 001 582
menu miTwo
message 信息提示 第一条
message 警告 第三条
)"), QStringList(), text(R"(^line 4: message box: expected "警告" "第三条", found "警告" "第二条"$)")},
        {"questionWithoutAnswer", text(R"(login 001 582
menu miAsk
message 信息提示 确定要注销吗？
)"), QStringList(), text(R"(^line 3: the question "确定要注销吗？" has no answer step before it$)")},
        {"answerDoesNotFit", text(R"(login 001 582
answer OK
menu miAsk
message 信息提示 确定要注销吗？
)"), QStringList(), text(R"(^line 2: answer OK does not fit .*Yes/No$)")},
        {"answerNeverUsed", text(R"(login 001 582
answer Yes
expect-window 主窗口
)"), QStringList(), text(R"(^line 2: no question box took this answer$)")},
        {"messageNeverShown", text(R"(login 001 582
message 信息提示 不会出现
)"), QStringList(), text(R"(^line 2: expected the message box "信息提示" "不会出现", but none was shown$)")},
        {"disabledCommand", text(R"(login 001 582
menu miDisabled
)"), QStringList(), text(R"(^line 2: the command miDisabled is disabled$)")},
        {"hiddenCommand", text(R"(login 001 582
menu miHidden
)"), QStringList(), text(R"(^line 2: the command miHidden is hidden$)")},
        {"commandInDisabledSubmenu", text(R"(login 001 582
menu N52
)"), QStringList(), text(R"(^line 2: the command miSub is disabled \(menu of N52\)$)")},
        {"disabledSubmenuCheckedEnabled", text(R"(login 001 582
expect-enabled miSub false
expect-visible miSub true
expect-enabled miSub true
)"), QStringList(), text(R"(^line 4: expect-enabled miSub: expected "true", found "false"$)")},
        {"missingCommand", text(R"(login 001 582
menu miNothing
)"), QStringList(), text(R"(^line 2: there is no command miNothing$)")},
        // `open` takes shown and hidden commands alike (the right is the main window's to check); a
        // command without a registered window is refused before anything runs its handler.
        {"openShownCommandWithoutWindow", text(R"(login 001 582
open miOpen
)"), QStringList(), text(R"(^line 2: the command miOpen opens no window$)")},
        {"openHiddenCommandWithoutWindow", text(R"(login 001 582
open miHidden
)"), QStringList(), text(R"(^line 2: the command miHidden opens no window$)")},
        {"openMissingCommand", text(R"(login 001 582
open miNothing
)"), QStringList(), text(R"(^line 2: there is no command miNothing$)")},
        {"menuUnderModalWindow", text(R"(login 001 582
menu miOpen
menu miLoose
)"), QStringList(), text(R"(^line 3: the window "子窗口" is open over the main window$)")},
        {"menuBeforeLogin", text(R"(menu miOpen
)"), QStringList(), text(R"(^line 1: the main window is not open$)")},
        {"clickDisabledButton", text(R"(login 001 582
menu miOpen
click bitOff
)"), QStringList(), text(R"(^line 3: bitOff \(QPushButton\) is disabled$)")},
        {"noSuchControl", text(R"(login 001 582
menu miOpen
type edMissing 1
)"), QStringList(), text(R"(^line 3: there is no control edMissing in the window "子窗口"$)")},
        {"chooseUnknownKey", text(R"(login 001 582
menu miOpen
choose lcbStore 009
)"), QStringList(), text(R"(^line 3: lcbStore \(QComboBox\) has no row with the key "009" \(keys: 001, 002\)$)")},
        {"spinOutOfRange", text(R"(login 001 582
menu miOpen
spin seCount 100
)"), QStringList(), text(R"(^line 3: seCount \(QSpinBox\) takes whole numbers from 0 to 99, not 100$)")},
        {"gridCellOutOfRange", text(R"(login 001 582
menu miOpen
expect-cell sgLines 4 0 x
)"), QStringList(), text(R"(^line 3: sgLines \(QTableWidget\) has 4 rows and 2 columns, no cell 4,0$)")},
        {"wrongFocus", text(R"(login 001 582
menu miOpen
focus edB
expect-focus edA
)"), QStringList(), text(R"~(^line 4: expect-focus: expected "edA", found "edB \(QLineEdit\)"$)~")},
        {"sqlDiffers", text(R"(expect-sql "SELECT N FROM T ORDER BY N" "0\n4"
)"), QStringList(), text(R"(^line 1: expect-sql: expected "0\\n4", found "0\\n3"$)")},
        {"sqlRefused", text(R"(expect-sql "SELECT X FROM NOWHERE" ""
)"), QStringList(), text(R"(^line 1: the statement failed: .*NOWHERE.*$)")},
        {"nothingPrinted", text(R"(expect-printed x
)"), QStringList(), text(R"(^line 1: nothing has been printed$)")},
        {"programEndedEarly", text(R"(login 001 582
menu N13
expect-window 主窗口
)"), QStringList(), text(R"(^line 3: the program ended before this step \(expect-window 主窗口\)$)")},
        {"stepThatHangs", text(R"(login 001 582
menu miHang
expect-window 主窗口
)"), QStringList{QStringLiteral("--step-timeout"), QStringLiteral("2")}, text(R"(^line 2: the step did not come back within 2 s$)")},
    };
}

} // namespace harness
