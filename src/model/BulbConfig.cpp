/*
 * Joins the bulb's build-relevant fields into one key for comparison.
 */
#include "model/BulbConfig.h"

#include "model/StructureText.h"

QString BulbConfig::structure() const
{
    return StructureText::join(enabled, offset, scale, cord, finish, cordStyle);
}
