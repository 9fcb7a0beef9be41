#include "masterdata/uInputTender.h"

#include "core/Ui.h"

namespace {

// The tenders every till and the stored sales rely on by code.
bool isBuiltIn(const QString &code)
{
    static const QStringList codes{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                                   QStringLiteral("04"), QStringLiteral("05"), QStringLiteral("06")};
    return codes.contains(code.trimmed());
}

} // namespace

TfrmInputTender::TfrmInputTender(QWidget *owner) : TfrmBaseInput(owner)
{
    setObjectName(QStringLiteral("frmInputTender"));
    KeyFieldName = QStringLiteral("FKNO");
    using C = InputField::Control;
    using K = EditorModel::Kind;
    setupTable(QStringLiteral("付款方式维护"), QStringLiteral("付款方式"), QStringLiteral("FKFS"), QString(),
               QStringLiteral("FKNO"),
               {
                   {QStringLiteral("FKNO"), QStringLiteral("编号"), QString(), K::Text, 2, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("FKMC"), QStringLiteral("名称"), QString(), K::Text, 20, C::Edit, {}, {}, 2, QString()},
                   {QStringLiteral("ZLBZ"), QStringLiteral("找零"), QStringLiteral("可以找零"), K::Flag, 0, C::Check, {}, {}, 2, QString()},
                   {QStringLiteral("QXBZ"), QStringLiteral("开钱箱"), QStringLiteral("收款时打开钱箱"), K::Flag, 0, C::Check, {}, {}, 2, QString()},
                   {QStringLiteral("SYBZ"), QStringLiteral("使用"), QStringLiteral("使用中"), K::Flag, 0, C::Check, {}, {}, 2, QString()},
                   {QStringLiteral("PFBZ"), QStringLiteral("仅批发"), QStringLiteral("仅用于批发"), K::Flag, 0, C::Check, {}, {}, 2, QString()},
               });
    FormCreate();
}

void TfrmInputTender::BitAddClick()
{
    // A new tender is in use from the start.
    if (state() != State::Browse)
        return;
    TfrmBaseInput::BitAddClick();
    setFieldValue(QStringLiteral("SYBZ"), true);
}

bool TfrmInputTender::beforePost()
{
    const QString code = fieldValue(QStringLiteral("FKNO")).toString().trimmed();
    if (code.size() != 2) {
        ui::info(this, QStringLiteral("付款方式编号必须是两位！"));
        return false;
    }
    if (fieldValue(QStringLiteral("FKMC")).toString().trimmed().isEmpty()) {
        ui::info(this, QStringLiteral("请输入付款方式名称！"));
        return false;
    }
    // Change is paid in cash: a card or phone payment is taken exactly.
    if (fieldValue(QStringLiteral("ZLBZ")).toInt() != 0 && code != u"01") {
        ui::info(this, QStringLiteral("只有现金可以找零！"));
        return false;
    }
    return true;
}

void TfrmInputTender::BitDeleteClick()
{
    if (state() == State::Browse && isBuiltIn(fieldValue(QStringLiteral("FKNO")).toString())) {
        ui::info(this, QStringLiteral("系统付款方式不能删除，可以停用！"));
        return;
    }
    TfrmBaseInput::BitDeleteClick();
}
