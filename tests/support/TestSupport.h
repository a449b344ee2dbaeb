// Small helpers shared by the test programs.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace TestSupport {

// A fresh folder below the test's temporary HOME, created on first use.
QString tempDir(const QString& name);
// A folder of the running test's own below the temporary HOME, also when all tests of a program
// run in one process.
QString testDir(const QString& name);

// How many times longer a budget for work that ends by itself is in this build: the sanitizer
// builds run several times slower, and a budget only guards against a hang.
#ifdef GLOWHOOK_SANITIZED
constexpr int slowBuild = 4;
#else
constexpr int slowBuild = 1;
#endif

// Runs the event loop until `done` holds or `ms` milliseconds (times slowBuild) have passed;
// whether it held. It ends as soon as `done` holds, so the budget can be generous.
bool waitUntil(const std::function<bool()>& done, int ms = 15000);

// Runs the event loop for `ms` milliseconds while `holds` stays true; false as soon as it
// breaks. For checking that something does not happen within the time it would take.
bool holdsFor(const std::function<bool()>& holds, int ms);

// Runs the event loop for `ms` milliseconds: a pace the test keeps (a drag made by hand).
void runFor(int ms);

// Sets an environment variable (or unsets it, for none) until the end of the scope, then puts
// back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name;
    std::optional<QByteArray> saved;
};

// A socket at `path` that takes connections into its backlog and never says a word: a sound
// server that does not answer.
class SilentServer {
public:
    explicit SilentServer(const QString& path);
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    bool listening = false;
    // Whether a client has connected, waiting up to `ms` for one.
    bool called(int ms) const;

private:
    int fd = -1;
};

} // namespace TestSupport
