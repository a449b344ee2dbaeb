/*
 * Joins the handle's build-relevant fields into one key for comparison.
 */
#include "model/HandleConfig.h"

#include "model/StructureText.h"

QString HandleConfig::structure() const
{
    return StructureText::join(enabled, offset, cord, shape, finish, cordStyle);
}
