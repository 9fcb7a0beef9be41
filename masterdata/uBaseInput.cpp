/*
 * Base window for editing one database table through a grid, a form of mapped controls and a row
 * of buttons. A derived window describes its columns to setupTable(), which builds the grid and
 * the controls; the first show then selects the rows. The window moves between Browse, Edit and
 * Insert, and that state decides which buttons work. Typed values stay in the controls until
 * postRow() submits them to the model and writes them in a transaction. m_loading is raised while
 * the program itself changes controls or rows, so that such changes are not taken for the user's.
 */
#include "masterdata/uBaseInput.h"

#include "core/Application.h"
#include "core/Db.h"
#include "core/EditHelpers.h"
#include "core/Ui.h"
#include "core/uBaseDataModule.h"
#include "masterdata/DataControls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// submitInTransaction() reports only success or failure, so the message lists the possible causes.
const QString kSaveRefused = QStringLiteral("不能插入/修改记录,可能由以下原因造成：\n1．输入不完整\n2．键值重复\n3．数据已经被使用（关联）");

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TfrmBaseInput::TfrmBaseInput(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmBaseInput"));
    setWindowTitle(QStringLiteral("基本表录入基类"));
    resize(790, 520);
    qy = new EditorModel(appDb().handle(), this);
    qy->setAuditDb(&appDb());
    m_mapper = new QDataWidgetMapper(this);
    // Manual submit keeps typed text out of the model until postRow() asks for it; an automatic
    // policy would write each control as the user leaves it.
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    m_mapper->setModel(qy);
    // Comes last because the frame attaches the grid to qy.
    buildFrame();
}

TfrmBaseInput::~TfrmBaseInput() = default;

void TfrmBaseInput::buildFrame()
{
    auto *layout = new QHBoxLayout(pnBaseHint);

    auto *left = new QVBoxLayout;
    Panel4 = new QLabel(pnBaseHint);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setAlignment(Qt::AlignCenter);
    Panel4->setFont(QFont(QStringLiteral("楷体_GB2312"), 16));
    Panel4->setStyleSheet(QStringLiteral("color: #0000c0; background: #ffffe1;"));
    left->addWidget(Panel4);
    GBaseTable = new QTableView(pnBaseHint);
    GBaseTable->setObjectName(QStringLiteral("GBaseTable"));
    GBaseTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    GBaseTable->setSelectionMode(QAbstractItemView::SingleSelection);
    GBaseTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GBaseTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    GBaseTable->horizontalHeader()->setStretchLastSection(true);
    // setModel() gives the view a new selection model, so it has to run before the connection to
    // selectionModel() further down.
    GBaseTable->setModel(qy);
    left->addWidget(GBaseTable, 1);
    layout->addLayout(left, 3);

    m_right = new QVBoxLayout;
    NgBaseInput = new QWidget(pnBaseHint);
    NgBaseInput->setObjectName(QStringLiteral("NgBaseInput"));
    auto *nav = new QHBoxLayout(NgBaseInput);
    nav->setContentsMargins(0, 0, 0, 0);
    const struct
    {
        const char *name;
        const char *caption;
    } navButtons[] = {{"NgBaseInputFirst", "|◀"}, {"NgBaseInputPrior", "◀"}, {"NgBaseInputNext", "▶"}, {"NgBaseInputLast", "▶|"}};
    for (int i = 0; i < 4; ++i) {
        QPushButton *b = makeButton(NgBaseInput, QString::fromLatin1(navButtons[i].name), QString::fromUtf8(navButtons[i].caption));
        nav->addWidget(b);
        // The index is captured by value and is the argument navigate() switches on: 0 first, 1
        // prior, 2 next, 3 last.
        connect(b, &QPushButton::clicked, this, [this, i] { navigate(i); });
    }
    m_right->addWidget(NgBaseInput);
    m_form = new QFormLayout;
    // Close rows: the longest form (products) still fits a 600-high screen.
    m_form->setVerticalSpacing(2);
    m_right->addLayout(m_form);
    m_right->addStretch(1);

    auto *buttons = new QHBoxLayout;
    BitAdd = makeButton(pnBaseHint, QStringLiteral("BitAdd"), QStringLiteral("&A增加"));
    BitDelete = makeButton(pnBaseHint, QStringLiteral("BitDelete"), QStringLiteral("&D删除"));
    BitYes = makeButton(pnBaseHint, QStringLiteral("BitYes"), QStringLiteral("&Y确定"));
    BitCancel = makeButton(pnBaseHint, QStringLiteral("BitCancel"), QStringLiteral("&C取消"));
    BitClose = makeButton(pnBaseHint, QStringLiteral("BitClose"), QStringLiteral("&X退出"));
    for (QPushButton *b : {BitAdd, BitDelete, BitYes, BitCancel, BitClose})
        buttons->addWidget(b);
    m_right->addLayout(buttons);
    layout->addLayout(m_right, 2);

    connect(BitAdd, &QPushButton::clicked, this, [this] { BitAddClick(); });
    connect(BitDelete, &QPushButton::clicked, this, [this] { BitDeleteClick(); });
    connect(BitYes, &QPushButton::clicked, this, [this] { BitYesClick(); });
    connect(BitCancel, &QPushButton::clicked, this, [this] { BitCancelClick(); });
    connect(BitClose, &QPushButton::clicked, this, [this] { BitCloseClick(); });
    connect(GBaseTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Under m_loading the caller, such as moveTo(), positions the mapper and calls
                // currentRowChanged() itself; reacting here as well would do both twice.
                if (m_loading || m_state != State::Browse || !current.isValid())
                    return;
                // Loading a row fires textChanged in the edits; without the guard userEdited()
                // would switch to Edit on a mere row change.
                ++m_loading;
                m_mapper->setCurrentIndex(current.row());
                --m_loading;
                currentRowChanged();
            });
}

void TfrmBaseInput::setupTable(const QString &caption, const QString &title, const QString &table,
                               const QString &filter, const QString &orderBy, const QList<InputField> &fields)
{
    setWindowTitle(caption);
    Panel4->setText(title);
    // The source comes first, because the column lookups below work on the columns of the chosen
    // table.
    qy->setSource(table, filter, orderBy);
    for (const InputField &f : fields)
        qy->setKind(f.column, f.kind);

    // Grid: the listed columns in the listed order, every other column hidden.
    QHeaderView *header = GBaseTable->horizontalHeader();
    for (int c = 0; c < qy->columnCount(); ++c)
        GBaseTable->setColumnHidden(c, true);
    int visual = 0;
    for (const InputField &f : fields) {
        const int c = qy->columnOf(f.column);
        // A field with no grid title, or whose column the table lacks, is left out of the grid,
        // but the loop below still handles its control.
        if (c < 0 || f.gridTitle.isEmpty())
            continue;
        qy->setHeaderData(c, Qt::Horizontal, f.gridTitle);
        GBaseTable->setColumnHidden(c, false);
        // The visual position is looked up anew for each field because every move shifts the
        // others. For table columns A, B, C and fields C, A, first C goes to place 0, then A to
        // place 1.
        header->moveSection(header->visualIndex(c), visual++);
    }

    for (const InputField &f : fields) {
        QWidget *control = buildControl(f);
        // Fields without a control are kept too, with a null pointer, so loops over m_fields have
        // to check for it.
        m_fields.append({f, control});
    }
}

// Creates the control for one field, maps its value property to the model column and reports user
// changes to userEdited(). Edit, Radio and Check add their own form row and return; Lookup and
// Combo leave the switch to share the labelled row at the end.
QWidget *TfrmBaseInput::buildControl(const InputField &f)
{
    const int section = qy->columnOf(f.column);
    const QString label = f.label.isEmpty() ? f.gridTitle : f.label;
    QWidget *control = nullptr;
    switch (f.control) {
    case InputField::Control::None:
        return nullptr;
    case InputField::Control::Edit:
    case InputField::Control::Hidden: {
        auto *edit = new QLineEdit(pnBaseHint);
        edit->setObjectName(f.objectName.isEmpty() ? QStringLiteral("ed") + f.column : f.objectName);
        TfrmBase::setDataBound(edit);
        if (f.width > 0)
            edits::limitWidth(edit, f.width);
        if (f.kind == EditorModel::Kind::Integer)
            edit->setValidator(new QIntValidator(edit));
        if (f.kind == EditorModel::Kind::Password)
            edit->setEchoMode(QLineEdit::Password);
        // textChanged also fires when the program sets the text, so this connection depends on
        // m_loading to tell the two apart.
        connect(edit, &QLineEdit::textChanged, this, [this] { userEdited(); });
        m_mapper->addMapping(edit, section, "text");
        // A hidden edit gets no form row but stays mapped, so its value is loaded and submitted
        // like the others.
        if (f.control == InputField::Control::Hidden)
            edit->hide();
        else
            m_form->addRow(label, edit);
        return edit;
    }
    case InputField::Control::Radio: {
        auto *group = new DataRadioGroup(label, f.items, f.values, f.columns, pnBaseHint);
        group->setObjectName(f.objectName.isEmpty() ? QStringLiteral("rg") + f.column : f.objectName);
        connect(group, &DataRadioGroup::chosen, this, [this] { userEdited(); });
        m_mapper->addMapping(group, section, "value");
        m_form->addRow(group);
        return group;
    }
    case InputField::Control::Lookup: {
        auto *box = new DataLookupBox(pnBaseHint);
        box->setObjectName(f.objectName.isEmpty() ? QStringLiteral("lcb") + f.column : f.objectName);
        // activated is emitted only for a choice made by the user, not when the mapper sets the
        // key.
        connect(box, &QComboBox::activated, this, [this] { userEdited(); });
        m_mapper->addMapping(box, section, "key");
        control = box;
        break;
    }
    case InputField::Control::Combo: {
        auto *box = new QComboBox(pnBaseHint);
        box->setObjectName(f.objectName.isEmpty() ? QStringLiteral("cb") + f.column : f.objectName);
        box->addItems(f.items);
        connect(box, &QComboBox::activated, this, [this] { userEdited(); });
        m_mapper->addMapping(box, section, "currentText");
        control = box;
        break;
    }
    case InputField::Control::Check: {
        auto *box = new QCheckBox(label, pnBaseHint);
        box->setObjectName(f.objectName.isEmpty() ? QStringLiteral("cb") + f.column : f.objectName);
        connect(box, &QCheckBox::clicked, this, [this] { userEdited(); });
        m_mapper->addMapping(box, section, "checked");
        m_form->addRow(box);
        return box;
    }
    }
    m_form->addRow(label, control);
    return control;
}

void TfrmBaseInput::setCodeLabels(const QString &column, const QList<QPair<QString, QString>> &labels)
{
    qy->setCodeLabels(column, labels);
}

// The mapper, not the grid selection, defines the current row. An index outside the model, as on
// an empty table, becomes -1.
int TfrmBaseInput::currentRow() const
{
    const int row = m_mapper->currentIndex();
    return row >= 0 && row < qy->rowCount() ? row : -1;
}

QVariant TfrmBaseInput::fieldValue(const QString &column) const
{
    const int row = currentRow();
    return row < 0 ? QVariant() : qy->rawValue(row, qy->columnOf(column));
}

// Writes straight to the model and then refreshes the form. revert() reloads all mapped controls,
// so text typed but not yet submitted is replaced; call it once the controls have been submitted,
// as in beforePost(). Returns false when there is no current row.
bool TfrmBaseInput::setFieldValue(const QString &column, const QVariant &screenValue)
{
    const int row = currentRow();
    if (row < 0)
        return false;
    // m_loading is a counter, so guarded sections can be nested; each increment needs its
    // decrement.
    ++m_loading;
    const bool ok = qy->setData(qy->index(row, qy->columnOf(column)), screenValue);
    m_mapper->revert();
    --m_loading;
    return ok;
}

// Column names match without regard to case. Null means either an unknown column or a field
// without a control.
QWidget *TfrmBaseInput::fieldControl(const QString &column) const
{
    for (const Mapped &m : m_fields) {
        if (m.field.column.compare(column, Qt::CaseInsensitive) == 0)
            return m.control;
    }
    return nullptr;
}

void TfrmBaseInput::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // A window can be shown more than once; the flag limits the opening to the first time, since
    // selecting again would discard a row being edited.
    if (!m_opened) {
        m_opened = true;
        FormActivate();
    }
}

void TfrmBaseInput::closeEvent(QCloseEvent *event)
{
    FormDeactivate();
    TfrmBase::closeEvent(event);
}

void TfrmBaseInput::FormActivate()
{
    // A failed select is raised as DbError, so the window does not pass off an unreadable table as
    // an empty one.
    if (!qy->selectAll())
        throw DbError(qy->lastError().text());
    setState(State::Browse);
    moveTo(0);
}

// Pending changes are dropped without a question. The Inactive state then makes userEdited()
// ignore further changes.
void TfrmBaseInput::FormDeactivate()
{
    qy->revertAll();
    qy->clear();
    m_state = State::Inactive;
}

void TfrmBaseInput::setState(State state)
{
    m_state = state;
    DsBaseTableInputStateChange();
}

void TfrmBaseInput::DsBaseTableInputStateChange()
{
    if (m_state == State::Edit && !AllowEdit) {
        // Rows of this table cannot be changed once written: the change is undone at once.
        ++m_loading;
        m_mapper->revert();
        --m_loading;
        // Set directly instead of through setState(), which would call this method again. The code
        // below then sets the buttons for Browse.
        m_state = State::Browse;
    }
    if (m_state == State::Inactive)
        return;
    // Grid, navigation, add and delete work only in Browse, confirm and cancel only while editing.
    // This keeps the mapper on the edited row until the edit is posted or cancelled.
    const bool browsing = m_state == State::Browse;
    GBaseTable->setEnabled(browsing);
    NgBaseInput->setEnabled(browsing);
    BitAdd->setEnabled(browsing);
    BitDelete->setEnabled(browsing);
    BitYes->setEnabled(!browsing);
    BitCancel->setEnabled(!browsing);
}

// The first change by the user turns Browse into Edit. Later keystrokes find another state and
// return, and an empty table has no row to edit.
void TfrmBaseInput::userEdited()
{
    if (m_loading || m_state != State::Browse || currentRow() < 0)
        return;
    setState(State::Edit);
}

void TfrmBaseInput::moveTo(int row)
{
    ++m_loading;
    if (qy->rowCount() == 0) {
        // An index of -1 does not make the mapper refresh its controls, so they are emptied by
        // hand below; otherwise the values of the last row shown would remain.
        m_mapper->setCurrentIndex(-1);
        for (const Mapped &m : m_fields) {
            if (!m.control)
                continue;
            const QByteArray property = m_mapper->mappedPropertyName(m.control);
            m.control->setProperty(property.constData(), m.field.control == InputField::Control::Edit
                                                             || m.field.control == InputField::Control::Hidden
                                                             ? QVariant(QString())
                                                             : QVariant());
        }
    } else {
        // Callers may pass a row that no longer exists: after deleting row 4 of five, four rows
        // remain and row 3 is chosen.
        row = std::clamp(row, 0, qy->rowCount() - 1);
        // The current cell goes to the first visible column, because column 0 may be hidden.
        int column = 0;
        while (column < qy->columnCount() && GBaseTable->isColumnHidden(column))
            ++column;
        GBaseTable->setCurrentIndex(qy->index(row, column));
        m_mapper->setCurrentIndex(row);
    }
    --m_loading;
    // Called after the guard is lowered, and on an empty table as well, so derived windows can
    // update in both cases.
    currentRowChanged();
}

void TfrmBaseInput::navigate(int where)
{
    const int rows = qy->rowCount();
    if (rows == 0)
        return;
    // The targets are bounded, so prior on the first row and next on the last stay where they are.
    const int row = currentRow();
    switch (where) {
    case 0: moveTo(0); break;
    case 1: moveTo(std::max(0, row - 1)); break;
    case 2: moveTo(std::min(rows - 1, row + 1)); break;
    default: moveTo(rows - 1); break;
    }
}

void TfrmBaseInput::focusBitAdd()
{
    if (BitAdd->isEnabled() && BitAdd->isVisible())
        BitAdd->setFocus(Qt::OtherFocusReason);
}

void TfrmBaseInput::BitAddClick()
{
    if (m_state != State::Browse)
        return;
    GBaseTable->setEnabled(false);
    // The new row takes the place of the current one, which moves down; on an empty table
    // currentRow() is -1 and the row goes in at 0.
    const int row = std::max(0, currentRow());
    ++m_loading;
    qy->insertRow(row);
    // Moves the form to the blank row. The guard stops the emptied controls from starting an Edit
    // before Insert is set below.
    m_mapper->setCurrentIndex(row);
    GBaseTable->setCurrentIndex(qy->index(row, GBaseTable->currentIndex().column() < 0 ? 0 : GBaseTable->currentIndex().column()));
    --m_loading;
    setState(State::Insert);
    currentRowChanged();
    if (QWidget *key = fieldControl(KeyFieldName); AddFocusesKey && key && key->isVisible())
        key->setFocus(Qt::OtherFocusReason);
}

// The row's write and its audit row are stored together or not at all.
bool TfrmBaseInput::submitInTransaction(const std::function<bool()> &submit)
{
    try {
        Transaction tx(appDb());
        // commit() is reached only after submit() returned true. A DbError from any step also ends
        // in false, so callers have a single failure path.
        if (!submit())
            return false;
        tx.commit();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

void TfrmBaseInput::BitDeleteClick()
{
    const ui::Answer answer = ui::message({this, QStringLiteral("问题"), QStringLiteral("你确定要删除该记录吗？"),
                                           ui::Icon::Question, ui::Buttons::OkCancel});
    if (answer == ui::Answer::Ok && currentRow() >= 0) {
        const int row = currentRow();
        ++m_loading;
        // Removal and write form one step for the transaction. If either fails, revertAll()
        // withdraws the pending removal before the rows are read again.
        const bool ok = submitInTransaction([&] { return qy->removeRow(row) && qy->submitAll(); });
        if (!ok)
            qy->revertAll();
        qy->selectAll();
        --m_loading;
        moveTo(ok ? row : row);
        if (ok)
            ui::message({this, QStringLiteral("提示"), QStringLiteral("删除记录成功！"), ui::Icon::Information, ui::Buttons::Ok});
        else
            ui::message({this, QStringLiteral("错误"), QStringLiteral("不能删除记录，数据已被使用"), ui::Icon::Critical,
                         ui::Buttons::Ok});
    }
    focusBitAdd();
}

// Runs before the controls are submitted, so text that is not an amount is caught while the user
// can still correct it in its box. Empty boxes pass; the first bad one gets the focus and stops
// the save.
bool TfrmBaseInput::checkMoneyBoxes()
{
    for (const Mapped &m : m_fields) {
        auto *edit = qobject_cast<QLineEdit *>(m.control);
        if (!edit || m.field.kind != EditorModel::Kind::Money || edit->text().trimmed().isEmpty())
            continue;
        QVariant stored;
        if (!EditorModel::toStored(EditorModel::Kind::Money, edit->text(), &stored)) {
            const QString name = m.field.label.isEmpty() ? m.field.gridTitle : m.field.label;
            ui::info(this, QStringLiteral("%1输入错误：“%2”不是金额，请重新输入！").arg(name, edit->text()));
            focusAndSelect(edit);
            return false;
        }
    }
    return true;
}

// Only a change to an existing row is confirmed; a new row is posted at once. Answering no cancels
// the edit and discards what was typed.
void TfrmBaseInput::BitYesClick()
{
    if (m_state == State::Edit
        && !ui::askYesNo(this, QStringLiteral("是否确定要修改！Y/N?"), QStringLiteral("提示"), ui::Icon::Warning)) {
        BitCancelClick();
        return;
    }
    postRow();
}

void TfrmBaseInput::postRow()
{
    if (m_state != State::Insert && m_state != State::Edit)
        return;
    if (!checkMoneyBoxes())
        return;
    ++m_loading;
    m_mapper->submit();
    --m_loading;
    // beforePost() sees the submitted values in the model and can still adjust them with
    // setFieldValue(). If it returns false, nothing is written and the window stays in its editing
    // state.
    if (!beforePost())
        return;
    // Read before the write and the new select, so that reopenAt() can find the row again wherever
    // the sort order puts it.
    const QVariant key = fieldValue(KeyFieldName);
    ++m_loading;
    const bool ok = submitInTransaction([&] { return qy->submitAll(); });
    --m_loading;
    if (!ok) {
        // The row keeps its editing state and what was typed, to be corrected or cancelled.
        ui::message({this, QStringLiteral("错误"), kSaveRefused, ui::Icon::Critical, ui::Buttons::Ok});
        return;
    }
    reopenAt(key);
    focusBitAdd();
}

// Reads the key from the screen, because during an edit the model does not hold the typed text
// yet. A key without a control is taken from the model.
QVariant TfrmBaseInput::keyControlValue() const
{
    for (const Mapped &m : m_fields) {
        if (m.control && m.field.column.compare(KeyFieldName, Qt::CaseInsensitive) == 0)
            return m.control->property(m_mapper->mappedPropertyName(m.control).constData());
    }
    return fieldValue(KeyFieldName);
}

void TfrmBaseInput::BitCancelClick()
{
    // Taken before revertAll(), which removes an inserted row and its controls' source with it.
    const QVariant key = keyControlValue();
    ++m_loading;
    qy->revertAll();
    --m_loading;
    reopenAt(key);
    focusBitAdd();
}

// Reads the table again and returns to Browse on the row with the given key. Row numbers can
// change with the new select, so the row is searched by key; with a null or unknown key the first
// row is shown.
void TfrmBaseInput::reopenAt(const QVariant &keyValue)
{
    ++m_loading;
    qy->selectAll();
    const int row = keyValue.isNull() ? -1 : qy->findRow(qy->columnOf(KeyFieldName), keyValue.toString());
    --m_loading;
    m_state = State::Browse;
    DsBaseTableInputStateChange();
    moveTo(row < 0 ? 0 : row);
}

void TfrmBaseInput::BitCloseClick()
{
    // The close button is never disabled here, so this can happen during an edit; closeEvent()
    // then drops the unsaved row through FormDeactivate().
    close();
}
