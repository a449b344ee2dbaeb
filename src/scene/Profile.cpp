/*
 * Prints lines through a fixed "%s" format, so percent signs stay literal.
 */
#include "scene/Profile.h"

#include <QtGlobal>

bool Profile::on()
{
    return qEnvironmentVariableIsSet("GH_PROFILE");
}

void Profile::log(const QString& line)
{
    qInfo("%s", qPrintable(line));
}
