#include "reports/engine/Fonts.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>

#include <utility>
#include <vector>

namespace reports {
namespace {

// Song (Ming) faces print as the serif CJK face, Hei as the sans face; the clerical and
// Kai faces have no exact match installed and take the Kai face where it is present.
const QStringList kSerif{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                         QStringLiteral("Noto Sans CJK SC")};
const QStringList kSans{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                        QStringLiteral("Noto Serif CJK SC")};
const QStringList kKai{QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC"),
                       QStringLiteral("Noto Sans CJK SC")};

const std::vector<std::pair<QString, const QStringList *>> &table()
{
    static const std::vector<std::pair<QString, const QStringList *>> faces{
        {QStringLiteral("宋体"), &kSerif},     {QStringLiteral("SimSun"), &kSerif},
        {QStringLiteral("新宋体"), &kSerif},   {QStringLiteral("NSimSun"), &kSerif},
        {QStringLiteral("黑体"), &kSans},      {QStringLiteral("SimHei"), &kSans},
        {QStringLiteral("隶书"), &kKai},       {QStringLiteral("LiSu"), &kKai},
        {QStringLiteral("楷体_GB2312"), &kKai}, {QStringLiteral("KaiTi_GB2312"), &kKai},
        {QStringLiteral("楷体"), &kKai},       {QStringLiteral("KaiTi"), &kKai},
    };
    return faces;
}

// Every program that links the reports gets the mapping as soon as its application object
// exists, so windows show the faces too; a program without a GUI has no fonts to map.
void installAtStartUp()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        installFontSubstitutes();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installAtStartUp)

QStringList substitutesFor(const QString &windowsFace)
{
    for (const auto &[face, list] : table()) {
        if (face.compare(windowsFace, Qt::CaseInsensitive) == 0)
            return *list;
    }
    return {};
}

void installFontSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const auto &[face, list] : table())
        QFont::insertSubstitutions(face, *list);
}

} // namespace reports
