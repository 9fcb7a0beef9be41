#pragma once

#include "core/uBase.h"
#include "masterdata/EditorModel.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>

#include <functional>

class QDataWidgetMapper;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

// One column of a master table as its editor shows it.
struct InputField
{
    enum class Control { Edit, Radio, Lookup, Combo, Check, Hidden, None };

    QString column;
    QString gridTitle;            // empty: no grid column
    QString label;                // the edit control's label (empty: the grid title)
    EditorModel::Kind kind = EditorModel::Kind::Text;
    int width = 0;                // GBK bytes an edit box accepts (0: no limit)
    Control control = Control::Edit;
    QStringList items;            // radio or drop-down captions
    QStringList values;           // what each radio item stores
    int columns = 2;              // radio group columns
    QString objectName;           // the control's name; default "ed" + column
};

// 基本表录入基类: the editor of one master table. A list of the rows on the left, data-aware
// controls for the current row on the right, a navigator above them and five buttons below.
// The table is a QSqlTableModel with manual submit on the program's connection; the controls
// are mapped to it by a QDataWidgetMapper. The database's own keys and references decide
// whether a row may be written or deleted.
class TfrmBaseInput : public TfrmBase
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };

    explicit TfrmBaseInput(QWidget *owner = nullptr);
    ~TfrmBaseInput() override;

    State state() const { return m_state; }
    EditorModel *model() const { return qy; }
    // The current row of the list and mapper, -1 when none.
    int currentRow() const;
    // The stored value of a column in the current row.
    QVariant fieldValue(const QString &column) const;
    // Writes a value into the current row (screen form, as typed) and shows it.
    bool setFieldValue(const QString &column, const QVariant &screenValue);
    // The control of a column.
    QWidget *fieldControl(const QString &column) const;

protected:
    // Set by each editor in its constructor.
    QString KeyFieldName;
    bool AllowEdit = true;
    // Whether Add puts the focus into the key column's control.
    bool AddFocusesKey = true;

    // Names the table and builds the controls; call once from the editor's constructor,
    // then add any extras, then FormCreate().
    void setupTable(const QString &caption, const QString &title, const QString &table, const QString &filter,
                    const QString &orderBy, const QList<InputField> &fields);
    void setCodeLabels(const QString &column, const QList<QPair<QString, QString>> &labels);

    // Handlers; an editor may replace them and run the base one.
    void FormActivate();
    void FormDeactivate();
    virtual void BitAddClick();
    virtual void BitDeleteClick();
    virtual void BitYesClick();
    virtual void BitCancelClick();
    void BitCloseClick();
    void DsBaseTableInputStateChange();

    // Runs after the controls' values reached the row and before it is posted; false stops
    // the save (the row stays in its editing state).
    virtual bool beforePost() { return true; }
    // After the current row changed (browsing, add, re-reading).
    virtual void currentRowChanged() {}
    // The common save of BitYesClick without the question (editors that prepare the row first).
    void postRow();
    // Re-reads the table and moves to the row whose key column equals the value.
    void reopenAt(const QVariant &keyValue);
    void focusBitAdd();
    // Shows the row in the list and the controls (browsing).
    void moveTo(int row);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    QLabel *Panel4 = nullptr;
    QTableView *GBaseTable = nullptr;
    QWidget *NgBaseInput = nullptr;
    QPushButton *BitAdd = nullptr;
    QPushButton *BitDelete = nullptr;
    QPushButton *BitYes = nullptr;
    QPushButton *BitCancel = nullptr;
    QPushButton *BitClose = nullptr;
    // The right panel's form, where editors may add rows of their own.
    QFormLayout *m_form = nullptr;
    QVBoxLayout *m_right = nullptr;
    EditorModel *qy = nullptr;
    QDataWidgetMapper *m_mapper = nullptr;

private:
    void buildFrame();
    QWidget *buildControl(const InputField &field);
    void setState(State state);
    void userEdited();
    void navigate(int where);
    // Money boxes must read before anything reaches the row.
    bool checkMoneyBoxes();
    bool submitInTransaction(const std::function<bool()> &submit);
    QVariant keyControlValue() const;

    struct Mapped
    {
        InputField field;
        QWidget *control = nullptr;
    };
    QList<Mapped> m_fields;
    State m_state = State::Inactive;
    int m_loading = 0; // controls filled by the program, not typed into
    bool m_opened = false;
};
