/*
 * Keeps one shared instance that merely records its launch call.
 */
#include "app/Updates.h"

Updates& Updates::shared()
{
    static Updates instance;
    return instance;
}

void Updates::start()
{
    started_ = true;
}
