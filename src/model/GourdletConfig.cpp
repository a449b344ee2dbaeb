#include "model/GourdletConfig.h"

#include "model/StructureText.h"

QString GourdletConfig::structure() const
{
    return StructureText::join(enabled, offset, size, cord, cordStyle, skin, carve, theme, seed);
}
