#include "masterdata/uInputStore.h"

TfrmInputStore::TfrmInputStore(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmInputStore"));
    KeyFieldName = QStringLiteral("CKNO");
    AddFocusesKey = false;
    setupTable(QStringLiteral("仓库维护"), QStringLiteral("仓库维护"), QStringLiteral("STORE"), QString(),
               QStringLiteral("CKNO"), {
        {QStringLiteral("CKNO"), QStringLiteral("编号"), QString(), EditorModel::Kind::Text, 3, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("CKNAME"), QStringLiteral("名称"), QString(), EditorModel::Kind::Text, 16, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("CKTYPE"), QStringLiteral("类型"), QString(), EditorModel::Kind::Text, 0, InputField::Control::Radio, {QStringLiteral("主库"), QStringLiteral("样品"), QStringLiteral("普通")}, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}, 3, QString()},
               });
    setCodeLabels(QStringLiteral("CKTYPE"), {{QStringLiteral("0"), QStringLiteral("主库")}, {QStringLiteral("1"), QStringLiteral("样品")}, {QStringLiteral("2"), QStringLiteral("普通")}});
    FormCreate();
}

void TfrmInputStore::BitAddClick()
{
    // A new store is an ordinary one.
    if (state() != State::Browse)
        return;
    TfrmBaseInput::BitAddClick();
    setFieldValue(QStringLiteral("CKTYPE"), QStringLiteral("2"));
}
