#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QFrame;
class QKeyEvent;
class QLabel;
class QStatusBar;

// The base of every window of the program: dialog frame centred on the desktop, the status
// bar sbHintInfo with four panels, the content panel pnBaseHint that holds all of a
// descendant's controls, Enter moving the focus like Tab, SysSet.ini re-read at creation,
// edit boxes emptied at creation, and self-release on close.
//
// Windows are always created with new: they delete themselves when closed (ui::openModal
// frees the modal ones). A descendant builds its controls on pnBaseHint in its constructor
// and then calls FormCreate() before its own start-up work, as the creation handler of every
// window runs the base one first.
class TfrmBase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBase(QWidget *owner = nullptr);
    ~TfrmBase() override;

    // Empties every single-line edit box the window owns: QLineEdits of this window, not
    // the editors inside combo boxes, spin boxes or date edits, not masked edits, and not
    // edits marked as data-bound with setDataBound().
    void ClearEdits();
    static void setDataBound(QWidget *edit, bool bound = true);

    // Status bar panels 0..3.
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);
    void setPanelWidths(const QList<int> &widths);
    QLabel *panel(int index) const;

    QStatusBar *statusBar() const { return sbHintInfo; }
    QFrame *contentPanel() const { return pnBaseHint; }

protected:
    // The base creation: re-reads SysSet.ini into UnitName/UnitTel/UnitOther, empties the
    // edit boxes. Descendants call it after building their controls.
    void FormCreate();
    // Key preview: called for every key pressed in any control of this window before the
    // control sees it. Return true to consume the key. The base moves the focus on Enter
    // and lets the key go on to the control.
    virtual bool FormKeyDown(QKeyEvent *event);
    // Runs handler when the focus leaves control for another control of this window (the
    // exit event of a control); not when the window loses activation or a popup opens.
    void onExit(QWidget *control, std::function<void()> handler);
    // Moves the focus to the control and selects its text (after a refused entry).
    static void focusAndSelect(QWidget *control);

    void pnBaseHintEnter();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

    QStatusBar *sbHintInfo = nullptr;
    QFrame *pnBaseHint = nullptr;

private:
    void focusChanged(QWidget *old, QWidget *now);

    QList<QLabel *> m_panels;
    struct ExitHandler
    {
        QPointer<QWidget> control;
        std::function<void()> handler;
    };
    QList<ExitHandler> m_exitHandlers;
    // An exit handler is running: the focus it moves (back to a refused entry) leaves no control.
    bool m_inExitHandler = false;
    bool m_centred = false;
};
