#pragma once

#include <QString>
#include <QStringList>

namespace reports {

// The Windows faces the layouts name (宋体, 黑体, 隶书, 楷体_GB2312 and their Latin names)
// mapped to the CJK faces installed here, so that Chinese never falls back to boxes on screen
// or paper. The program calls this once at start-up; the report engine calls it too before it
// renders, and it runs by itself when the application object of a program linking the engine
// is created. The same mapping ships as a fontconfig file (reports/fonts/65-tallywick-cjk.conf).
void installFontSubstitutes();

// The installed faces tried, in order, for one of those Windows faces (empty for other names).
QStringList substitutesFor(const QString &windowsFace);

} // namespace reports
