#include "data/SchemaSteps.h"

namespace schema::detail {

void insertDemoData(Db &)
{
    throw DbError(QStringLiteral("demo data is not available in this build"));
}

} // namespace schema::detail
