#include "TestSupport.h"

#include <QDir>

namespace TestSupport {

QString tempDir(const QString& name)
{
    const QString path = QDir::homePath() + "/" + name;
    QDir().mkpath(path);
    return path;
}

} // namespace TestSupport
