// Small helpers shared by the test programs.
#pragma once

#include <QString>

namespace TestSupport {

// A fresh folder below the test's temporary HOME, created on first use.
QString tempDir(const QString& name);

} // namespace TestSupport
