#include "setup/Wickset.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wickset"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return wickset::run(QCoreApplication::arguments(), out, err);
}
