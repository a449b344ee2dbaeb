/*
 * Starts programs with fork and exec and reports a failed exec to the caller as an error text.
 * `spawn` does the shared work for three uses: a detached start, a `run` with a time limit, and a
 * `HeldProcess` whose exit and standard error are watched through the Qt event loop. Held children
 * lead their own process group, so signals go to the negative pid and reach the helpers in that
 * group too. `HeldProcess` records the reap in `exited_`, after which it no longer waits for the
 * pid.
 */
#include "platform/desktop/ChildProcess.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

enum class Detach { heldGroup, session };

// Built before the fork, because the child of a threaded program must not allocate. `argv` and
// `envp` hold pointers into the strings of `args` and `env`, so those vectors must not change once
// `prepare` has filled them.
struct Prepared {
    std::string path;
    std::vector<std::string> args;
    std::vector<char*> argv;
    std::vector<std::string> env;
    std::vector<char*> envp; // empty: our own environment
};

bool prepare(const std::vector<std::string>& args, Prepared& out, std::string* error,
             const std::vector<std::string>& environment = {})
{
    // Given variables replace ours by name: with LANG=C inherited and LANG=de given, only LANG=de
    // is passed. Names are compared up to '='.
    if (!environment.empty()) {
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const std::string& set : environment)
                replaced = replaced || set.substr(0, set.find('=')) == name;
            if (!replaced)
                out.env.push_back(entry);
        }
        out.env.insert(out.env.end(), environment.begin(), environment.end());
        for (std::string& e : out.env)
            out.envp.push_back(e.data());
        out.envp.push_back(nullptr);
    }
    if (args.empty() || args[0].empty()) {
        if (error)
            *error = "no program given";
        return false;
    }
    out.path = ChildProcess::findProgram(args[0]);
    if (out.path.empty()) {
        if (error)
            *error = args[0] + ": program not found";
        return false;
    }
    out.args = args;
    for (std::string& a : out.args)
        out.argv.push_back(a.data());
    out.argv.push_back(nullptr);
    return true;
}

// Runs in the forked child, where only async-signal-safe calls are allowed.
[[noreturn]] void execChild(const Prepared& p, int errFd, int nullFd, int stderrFd = -1)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // Ignored signals and the signal mask survive an exec, so without these resets the program
    // would start with ours.
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (nullFd >= 0)
        dup2(nullFd, STDIN_FILENO);
    if (stderrFd >= 0)
        dup2(stderrFd, STDERR_FILENO);
    // Nothing of ours (sockets, pipes, the X connection) leaks into the program.
    syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
    execve(p.path.c_str(), p.argv.data(), p.envp.empty() ? environ : p.envp.data());
    // Reached only when execve failed: errno goes to the parent through the pipe, which is still
    // open because it is merely marked close-on-exec.
    const int e = errno;
    [[maybe_unused]] ssize_t n = write(errFd, &e, sizeof e);
    _exit(127);
}

// Reads the exec error the child reports through its close-on-exec pipe: 0 when the exec
// succeeded (the pipe closed with nothing written).
int readExecError(int fd)
{
    // The read meets the pipe's end only when every copy of the write end is closed, so the caller
    // must close its own before calling this.
    int e = 0;
    ssize_t n;
    do {
        n = read(fd, &e, sizeof e);
    } while (n < 0 && errno == EINTR);
    return n == sizeof e ? e : 0;
}

void waitReaped(pid_t pid)
{
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Forks argv as a process-group leader (held) or a detached grandchild in a new session.
// Returns the child's pid (the intermediate one when detached), or -1 with `error` set. A held
// child writes its standard error to `stderrFd` when one is given.
pid_t spawn(const std::vector<std::string>& args, Detach mode, std::string* error,
            const std::vector<std::string>& environment = {}, int stderrFd = -1)
{
    Prepared p;
    if (!prepare(args, p, error, environment))
        return -1;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (error)
            *error = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Taken before the fork: the death signal covers only a parent that ends after prctl, and a
    // changed parent pid shows that it ended before.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        if (mode == Detach::heldGroup) {
            setpgid(0, 0);
            // Ends with us even while we are not yet reaped, or never are.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(0);
            execChild(p, pipeFds[1], nullFd, stderrFd);
        }
        // The intermediate process exits at once, which leaves the grandchild to be reaped by init
        // or a subreaper, not by us. Not being the session leader, the grandchild cannot gain a
        // controlling terminal by opening one.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0)
            execChild(p, pipeFds[1], nullFd);
        if (grandchild < 0) {
            const int e = errno;
            [[maybe_unused]] ssize_t n = write(pipeFds[1], &e, sizeof e);
        }
        _exit(0);
    }
    const int forkErrno = errno;
    close(pipeFds[1]);
    if (nullFd >= 0)
        close(nullFd);
    if (pid < 0) {
        close(pipeFds[0]);
        if (error)
            *error = std::string("fork: ") + std::strerror(forkErrno);
        return -1;
    }
    if (mode == Detach::heldGroup)
        setpgid(pid, pid); // also here, so the group exists before anyone signals it
    // Blocks until the exec has succeeded or failed, so a caller gets a pid only for a program
    // that really started.
    const int execErrno = readExecError(pipeFds[0]);
    close(pipeFds[0]);
    // Leaves no zombie; the pid returned for a detached start is thus already gone and tells
    // success only.
    if (mode == Detach::session)
        waitReaped(pid);
    if (execErrno != 0) {
        if (mode == Detach::heldGroup)
            waitReaped(pid);
        if (error)
            *error = p.path + ": " + std::strerror(execErrno);
        return -1;
    }
    return pid;
}

// Gives -1 where the kernel has no pidfds; `waitFor` then sleeps in steps and `setOnExit` installs
// no watcher.
int openPidfd(pid_t pid)
{
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0)
        fcntl(int(fd), F_SETFD, FD_CLOEXEC);
    return fd < 0 ? -1 : int(fd);
}

// Waits up to timeoutMs for the child to exit and reaps it; false when it is still running.
bool waitFor(pid_t pid, int pidfd, int timeoutMs, int* status)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int st = 0;
        // Asked before the deadline is looked at, so a timeout of 0 is a plain non-blocking check.
        // ECHILD means that there is no such child left to reap: it counts as ended, with status
        // 0.
        const pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            if (status)
                *status = r == pid ? st : 0;
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // A pidfd becomes readable when the process exits, so poll wakes at once; without one the
        // wait goes in steps of at most 10 ms. The loop then asks waitpid again, also after an
        // interrupted poll.
        if (pidfd >= 0) {
            pollfd pfd{pidfd, POLLIN, 0};
            poll(&pfd, 1, int(left.count()));
        } else {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min<long>(10, left.count())));
        }
    }
}

} // namespace

namespace ChildProcess {

std::string findProgram(const std::string& name)
{
    auto executable = [](const std::string& path) {
        struct stat st {};
        // Directories can pass the X_OK test too, hence the check for a regular file.
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               access(path.c_str(), X_OK) == 0;
    };
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return executable(name) ? name : std::string();
    const char* env = std::getenv("PATH");
    const std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t end = path.find(':', start);
        std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
        if (dir.empty())
            dir = ".";
        const std::string candidate = dir + "/" + name;
        if (executable(candidate))
            return candidate;
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
}

bool startDetached(const std::vector<std::string>& argv, std::string* error,
                   const std::vector<std::string>& environment)
{
    return spawn(argv, Detach::session, error, environment) > 0;
}

int run(const std::vector<std::string>& argv, int timeoutMs, std::string* error)
{
    const pid_t pid = spawn(argv, Detach::heldGroup, error);
    if (pid < 0)
        return -1;
    const int pidfd = openPidfd(pid);
    int status = 0;
    const bool ended = waitFor(pid, pidfd, timeoutMs, &status);
    if (!ended) {
        // The negative pid reaches the whole group. The reap must follow here, since `waitFor`
        // gave up without one.
        kill(-pid, SIGKILL);
        waitReaped(pid);
    }
    if (pidfd >= 0)
        close(pidfd);
    if (!ended) {
        if (error)
            *error = argv[0] + ": no answer within " + std::to_string(timeoutMs) + " ms";
        return -1;
    }
    // A program's own non-zero status is returned without an error text; -1 is left for a failed
    // start, a timeout or a signal.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (error)
        *error = argv[0] + ": " + describeExit(status);
    return -1;
}

std::string describeExit(int waitStatus)
{
    if (WIFSIGNALED(waitStatus))
        return "ended by signal " + std::to_string(WTERMSIG(waitStatus));
    return "exited with status " + std::to_string(WEXITSTATUS(waitStatus));
}

} // namespace ChildProcess

std::unique_ptr<HeldProcess> HeldProcess::start(const std::vector<std::string>& argv,
                                                std::string* error)
{
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        if (error)
            *error = std::string("pipe: ") + std::strerror(errno);
        return nullptr;
    }
    // Only our end is non-blocking, so `readErrors` can drain it and return, while the program's
    // writes behave as usual.
    fcntl(errorPipe[0], F_SETFL, O_NONBLOCK);
    const pid_t pid = spawn(argv, Detach::heldGroup, error, {}, errorPipe[1]);
    close(errorPipe[1]);
    if (pid < 0) {
        close(errorPipe[0]);
        return nullptr;
    }
    return std::unique_ptr<HeldProcess>(new HeldProcess(pid, openPidfd(pid), errorPipe[0]));
}

HeldProcess::HeldProcess(pid_t pid, int pidfd, int errorFd)
    : pid_(pid)
    , pidfd_(pidfd)
    , errorFd_(errorFd)
{
    // Read as it comes, so a chatty process never blocks on a full pipe.
    errorNotifier_ = std::make_unique<QSocketNotifier>(errorFd_, QSocketNotifier::Read);
    QObject::connect(errorNotifier_.get(), &QSocketNotifier::activated, [this] { readErrors(); });
}

HeldProcess::~HeldProcess()
{
    // The process is ended first; the notifiers go before their descriptors are closed, and
    // destroying `notifier_` also drops a queued exit callback.
    terminate();
    notifier_.reset();
    errorNotifier_.reset();
    if (pidfd_ >= 0)
        close(pidfd_);
    if (errorFd_ >= 0)
        close(errorFd_);
}

bool HeldProcess::running()
{
    int status = 0;
    if (!exited_ && waitFor(pid_, -1, 0, &status)) {
        status_ = status;
        reaped();
    }
    return !exited_;
}

std::string HeldProcess::errorOutput()
{
    readErrors();
    return errors_;
}

void HeldProcess::readErrors()
{
    constexpr std::size_t kept = 4096;
    char buffer[4096];
    while (errorFd_ >= 0) {
        const ssize_t n = read(errorFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // At its end (every writer gone) the pipe stays readable: stop watching it.
            if (n == 0 && errorNotifier_)
                errorNotifier_->setEnabled(false);
            return;
        }
        // Keeps the first 4096 bytes and throws the rest away, but goes on reading: with 4000
        // kept, a read of 300 adds 96.
        errors_.append(buffer, std::min(std::size_t(n), kept - std::min(kept, errors_.size())));
    }
}

void HeldProcess::setOnExit(std::function<void()> callback)
{
    onExit_ = std::move(callback);
    // A later call only swaps the callback, which is looked up when the exit is reported. Without
    // a pidfd the callback is never called.
    if (pidfd_ < 0 || notifier_)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(pidfd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        if (running())
            return;
        // Called from outside the notifier's own signal, since the callback may destroy us.
        QMetaObject::invokeMethod(
            notifier_.get(),
            [this] {
                // Called through a copy, which outlives `onExit_` if the callback destroys this
                // object.
                if (auto callback = onExit_)
                    callback();
            },
            Qt::QueuedConnection);
    });
}

void HeldProcess::terminate()
{
    if (exited_)
        return;
    kill(-pid_, SIGTERM);
    if (!waitFor(pid_, pidfd_, 1000, nullptr)) {
        kill(-pid_, SIGKILL);
        waitReaped(pid_);
    }
    reaped();
}

void HeldProcess::reaped()
{
    exited_ = true;
    // An exited process keeps its pidfd readable, so an enabled notifier would fire again and
    // again.
    if (notifier_)
        notifier_->setEnabled(false);
    // Whatever the leader left behind in its group goes with it.
    kill(-pid_, SIGTERM);
}
