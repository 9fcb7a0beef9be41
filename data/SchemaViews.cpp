#include "data/SchemaSteps.h"

namespace schema::detail {

void dropViews(Db &)
{
}

void createViews(Db &)
{
}

} // namespace schema::detail
