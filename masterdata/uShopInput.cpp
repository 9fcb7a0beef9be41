#include "masterdata/uShopInput.h"

TfrmShopInput::TfrmShopInput(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmShopInput"));
    KeyFieldName = QStringLiteral("BSPNO");
    setupTable(QStringLiteral("分店信息维护"), QStringLiteral("分店表"), QStringLiteral("BSHOP"), QString(),
               QStringLiteral("BSPNO"), {
        {QStringLiteral("BSPNO"), QStringLiteral("编号"), QString(), EditorModel::Kind::Text, 2, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("BSPNAME"), QStringLiteral("名称"), QString(), EditorModel::Kind::Text, 30, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("BSPADRESS"), QStringLiteral("地址"), QString(), EditorModel::Kind::Text, 40, InputField::Control::Edit, {}, {}, 2, QString()},
        {QStringLiteral("BSPFLAG"), QStringLiteral("本店标志"), QStringLiteral("分店类型"), EditorModel::Kind::Flag, 0, InputField::Control::Radio, {QStringLiteral("其它店"), QStringLiteral("本  店")}, {QStringLiteral("0"), QStringLiteral("1")}, 2, QString()},
               });
    setCodeLabels(QStringLiteral("BSPFLAG"), {{QStringLiteral("1"), QStringLiteral("本店")}, {QStringLiteral("0"), QStringLiteral("其它")}});
    FormCreate();
}
