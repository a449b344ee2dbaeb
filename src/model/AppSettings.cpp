#include "model/AppSettings.h"

#include "model/StructureText.h"

QString AppSettings::layoutKey() const
{
    return StructureText::part(belowMenuBar);
}
