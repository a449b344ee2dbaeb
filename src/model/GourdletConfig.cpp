/*
 * Builds the gourd's rebuild key, seed included, and draws new seeds.
 */
#include "model/GourdletConfig.h"

#include "model/StructureText.h"

#include <QRandomGenerator>

QString GourdletConfig::structure() const
{
    return StructureText::join(enabled, offset, size, cord, cordStyle, skin, carve, theme, seed);
}

std::int64_t GourdletConfig::randomSeed()
{
    // The upper bound is exclusive.
    return std::int64_t(QRandomGenerator::system()->bounded(1, 1000000));
}
