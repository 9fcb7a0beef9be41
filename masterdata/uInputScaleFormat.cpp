#include "masterdata/uInputScaleFormat.h"

#include "core/Ui.h"
#include "data/ScaleCode.h"

TfrmInputScaleFormat::TfrmInputScaleFormat(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmInputScaleFormat"));
    KeyFieldName = QStringLiteral("GSNO");
    using C = InputField::Control;
    using K = EditorModel::Kind;
    setupTable(QStringLiteral("称重条码格式维护"), QStringLiteral("称重条码格式"), QStringLiteral("CZTMGSB"), QString(),
               QStringLiteral("GSNO"),
               {
                   {QStringLiteral("GSNO"), QStringLiteral("编号"), QString(), K::Integer, 0, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("GSMC"), QStringLiteral("名称"), QString(), K::Text, 20, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("QZ"), QStringLiteral("前缀"), QString(), K::Text, 4, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("TMCD"), QStringLiteral("长度"), QStringLiteral("条码长度（13或18）"), K::Integer, 0, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("PLUWZ"), QStringLiteral("秤号位"), QStringLiteral("秤号起始位"), K::Integer, 0, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("PLUCD"), QStringLiteral("秤号长"), QStringLiteral("秤号位数"), K::Integer, 0, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("SZLX"), QStringLiteral("类型"), QStringLiteral("数值类型"), K::Text, 0, C::Radio,
                    {QStringLiteral("重量"), QStringLiteral("金额")}, {QStringLiteral("0"), QStringLiteral("1")}, 2, QString()},
                   {QStringLiteral("SZWZ"), QStringLiteral("数值位"), QStringLiteral("数值起始位"), K::Integer, 0, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("SZCD"), QStringLiteral("数值长"), QStringLiteral("数值位数"), K::Integer, 0, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("SZDW"), QStringLiteral("单位"), QStringLiteral("数值单位（克或分，10为10克）"), K::Integer, 0, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("NJYW"), QStringLiteral("校验位"), QStringLiteral("数值前有校验位"), K::Flag, 0, C::Check, {}, {}, 2, QString()},
               });
    setCodeLabels(QStringLiteral("SZLX"), {{QStringLiteral("0"), QStringLiteral("重量")}, {QStringLiteral("1"), QStringLiteral("金额")}});
    FormCreate();
}

void TfrmInputScaleFormat::BitAddClick()
{
    if (state() != State::Browse)
        return;
    TfrmBaseInput::BitAddClick();
    // A new layout starts as the common one, to be changed where the scale differs.
    const scale::Format f = scale::commonFormat();
    setFieldValue(QStringLiteral("QZ"), f.prefix);
    setFieldValue(QStringLiteral("TMCD"), f.length);
    setFieldValue(QStringLiteral("PLUWZ"), f.pluStart);
    setFieldValue(QStringLiteral("PLUCD"), f.pluLength);
    setFieldValue(QStringLiteral("SZLX"), QStringLiteral("1"));
    setFieldValue(QStringLiteral("SZWZ"), f.valueStart);
    setFieldValue(QStringLiteral("SZCD"), f.valueLength);
    setFieldValue(QStringLiteral("SZDW"), f.valueUnit);
    setFieldValue(QStringLiteral("NJYW"), false);
}

bool TfrmInputScaleFormat::beforePost()
{
    scale::Format f;
    f.prefix = fieldValue(QStringLiteral("QZ")).toString().trimmed();
    f.length = fieldValue(QStringLiteral("TMCD")).toInt();
    f.pluStart = fieldValue(QStringLiteral("PLUWZ")).toInt();
    f.pluLength = fieldValue(QStringLiteral("PLUCD")).toInt();
    f.kind = fieldValue(QStringLiteral("SZLX")).toString().trimmed() == QStringLiteral("0") ? scale::ValueKind::Weight
                                                                                             : scale::ValueKind::Price;
    f.valueStart = fieldValue(QStringLiteral("SZWZ")).toInt();
    f.valueLength = fieldValue(QStringLiteral("SZCD")).toInt();
    f.valueUnit = fieldValue(QStringLiteral("SZDW")).toInt();
    f.innerCheck = fieldValue(QStringLiteral("NJYW")).toInt() != 0;
    const QString problem = f.problem();
    if (problem.isEmpty())
        return true;
    ui::info(this, QStringLiteral("称重条码格式有误：%1，请重新输入！").arg(problem));
    return false;
}
