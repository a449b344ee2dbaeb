/*
 * Turns both UTF-8 titles into QStrings and hands them to `L`.
 */
#include "model/OptionTable.h"

#include "model/L10n.h"

QString OptionNames::title() const
{
    return L(QString::fromUtf8(zh), QString::fromUtf8(en));
}
