/*
 * Converts lamp identifiers to and from the fixed texts that name them.
 */
#include "model/LampID.h"

std::optional<LampID> LampID::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString LampID::rawValue() const
{
    switch (v) {
    case gourdlet:
        return QStringLiteral("gourdlet");
    case bulb:
        return QStringLiteral("bulb");
    case handle:
        return QStringLiteral("handle");
    }
    // Reached only when v matches none of the cases.
    return {};
}
