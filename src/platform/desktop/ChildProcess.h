// Starting programs without a shell: detached launches that are not our children, and held
// processes that belong to us until we end them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;

namespace ChildProcess {

// The program a name stands for: a name with "/" is taken as a path, any other is looked up
// on PATH. Empty when no executable file is found.
std::string findProgram(const std::string& name);

// Starts argv[0] (found as findProgram does) with the given arguments in a session of its own,
// with standard input from /dev/null. It is the child of a short-lived intermediate process
// that is reaped before this returns, so it never becomes our zombie and may outlive us.
// False, with the reason in `error`, when the program could not be started. `environment`
// entries ("NAME=value") are set for the program on top of ours.
bool startDetached(const std::vector<std::string>& argv, std::string* error = nullptr,
                   const std::vector<std::string>& environment = {});

// Runs argv to its end, waiting at most timeoutMs (then it is killed). Returns its exit status,
// or -1 with the reason in `error` when it could not start, was killed or timed out. It is
// sent SIGTERM if the calling thread ends first.
int run(const std::vector<std::string>& argv, int timeoutMs, std::string* error = nullptr);

// How a process with this wait status ended: "exited with status 1", "ended by signal 9".
std::string describeExit(int waitStatus);

} // namespace ChildProcess

// A child process in a process group of its own, ended (with everything it started in that
// group) and reaped when it is terminated or destroyed. It is also sent SIGTERM when the thread
// that started it ends, however it ends, so start it on the main thread. What it writes to its
// standard error is kept for errorOutput() instead of being shown.
class HeldProcess {
public:
    // Nullptr, with the reason in `error`, when the program could not be started.
    static std::unique_ptr<HeldProcess> start(const std::vector<std::string>& argv,
                                              std::string* error = nullptr);
    ~HeldProcess();
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;

    pid_t pid() const { return pid_; }

    // False once the process has exited (it is reaped then).
    bool running();

    // Called on the creating thread's event loop when the process exits by itself; the process
    // is already reaped then. Needs a thread with a Qt event loop.
    void setOnExit(std::function<void()> callback);

    // SIGTERM to the whole group, SIGKILL after a second if the leader is still there; returns
    // once the leader is reaped.
    void terminate();

    // The first 4 KiB it wrote to its standard error so far.
    std::string errorOutput();

    // Its wait status once it has exited by itself (see running()).
    int exitStatus() const { return status_; }

private:
    HeldProcess(pid_t pid, int pidfd, int errorFd);
    void reaped();
    void readErrors();

    pid_t pid_ = -1;
    int pidfd_ = -1;
    int errorFd_ = -1;
    int status_ = 0;
    bool exited_ = false;
    std::string errors_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QSocketNotifier> errorNotifier_;
    std::function<void()> onExit_;
};
