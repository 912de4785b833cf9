// qln_isolated COMMAND [ARG...]: runs a test where no other program on the
// machine can take or reach its display, its D-Bus session or its loopback.
// X servers and D-Bus daemons listen first on abstract unix sockets, and
// those, like 127.0.0.1 and ::1, belong to a network namespace: a namespace
// of its own, with only lo up, makes them the test's alone. Another program's
// X server started in a sandbox with its own /tmp (whose lock files we cannot
// see) then cannot take our display number from under us.
//
// The namespace comes from the first way this user has: root makes it
// directly; any other user in an unprivileged user namespace that maps only
// itself (so it stays the same user); and where that is refused (a chroot, a
// kernel that allows none) through sudo without a password, which makes it as
// root and becomes the user again before the command runs. With none of them
// it says in one line what it would need and exits 77, which CTest counts as
// skipped, or 1 when QLN_REQUIRE_ISOLATION=1 (CI), where nothing may be skipped.
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
constexpr int SKIPPED = 77;
constexpr const char* INSIDE = "QLN_ISOLATED";

std::string Error(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool WriteFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// A new namespace's lo is down; 127.0.0.1 and ::1 answer once it is up. It
// also gets a second address, 127.0.0.2: a look-up with AI_ADDRCONFIG (as
// ser2net makes for its own 127.0.0.1) finds nothing on a machine whose only
// IPv4 address is 127.0.0.1, as glibc counts that one as no address at all.
std::string BringLoopbackUp() {
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return Error("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    std::string problem;
    if (ioctl(sock, SIOCGIFFLAGS, &request) != 0)
        problem = Error("SIOCGIFFLAGS lo");
    else {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
        if (ioctl(sock, SIOCSIFFLAGS, &request) != 0)
            problem = Error("SIOCSIFFLAGS lo");
    }
    if (problem.empty()) {
        ifreq second{};
        std::strncpy(second.ifr_name, "lo:1", IFNAMSIZ - 1);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
        std::memcpy(&second.ifr_addr, &address, sizeof address);
        if (ioctl(sock, SIOCSIFADDR, &second) != 0)
            problem = Error("SIOCSIFADDR lo:1 127.0.0.2");
    }
    close(sock);
    return problem;
}

// As root (or with CAP_SYS_ADMIN): a network namespace alone.
std::string NetworkNamespace() {
    if (unshare(CLONE_NEWNET) != 0)
        return Error("unshare(CLONE_NEWNET)");
    return BringLoopbackUp();
}

// As any user: a user namespace that maps only this user and group onto
// themselves, which owns a new network namespace. The rights it gives over
// that namespace end at exec, as for any user but root.
std::string UserNamespace() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return Error("unshare(CLONE_NEWUSER | CLONE_NEWNET)");
    if (!WriteFile("/proc/self/setgroups", "deny") ||
        !WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
        return Error("the user namespace's id maps");
    return BringLoopbackUp();
}

// Back from root to the user sudo was asked by, with that user's groups.
std::string BecomeUser(uid_t uid, gid_t gid) {
    const passwd* user = getpwuid(uid);
    if (user == nullptr)
        return "no user " + std::to_string(uid);
    if (initgroups(user->pw_name, gid) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0)
        return Error("changing back to the user");
    return {};
}

std::string Self() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Runs this program again through sudo -n, as root, to make the namespace
// and come back as this user; the whole environment goes along through
// env -i, since sudo would reset it. Returns only when sudo could not run
// without a password (why, or empty when sudo is missing).
std::string ThroughSudo(char** command) {
    // Asked first, so that a password prompt or a refusal never reaches the test's output.
    const pid_t probe = fork();
    if (probe == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("sudo", "sudo", "-n", "true", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (probe < 0 || waitpid(probe, &status, 0) != probe)
        return Error("sudo");
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return {};
    if (WEXITSTATUS(status) != 0)
        return "sudo asks for a password";
    const std::string self = Self();
    std::vector<std::string> args = {
        "sudo", "-n",  self, "--as", std::to_string(getuid()), std::to_string(getgid()),
        "--",   "env", "-i"};
    for (char** variable = environ; *variable != nullptr; ++variable)
        args.emplace_back(*variable);
    args.emplace_back(std::string(INSIDE) + "=1");
    for (char** arg = command; *arg != nullptr; ++arg)
        args.emplace_back(*arg);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp("sudo", argv.data());
    return Error("sudo");
}

[[noreturn]] void Run(char** command) {
    setenv(INSIDE, "1", 1);
    execvp(command[0], command);
    std::fprintf(stderr, "qln_isolated: %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
}
} // namespace

int main(int argc, char** argv) {
    if (argc >= 6 && std::strcmp(argv[1], "--as") == 0 && std::strcmp(argv[4], "--") == 0) {
        // Run again by sudo: make the namespace as root, then be the user again.
        std::string problem = geteuid() == 0 ? NetworkNamespace() : "not root";
        if (problem.empty())
            problem = BecomeUser(static_cast<uid_t>(std::stoul(argv[2])),
                                 static_cast<gid_t>(std::stoul(argv[3])));
        if (!problem.empty()) {
            std::fprintf(stderr, "qln_isolated: through sudo: %s\n", problem.c_str());
            return 1;
        }
        Run(argv + 5);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: qln_isolated COMMAND [ARG...]\n");
        return 2;
    }
    char** command = argv + 1;
    // Already inside (a test that runs another): one namespace is enough.
    if (const char* inside = std::getenv(INSIDE); inside != nullptr && *inside != '\0')
        Run(command);

    std::vector<std::string> tried;
    if (geteuid() == 0) {
        const std::string problem = NetworkNamespace();
        if (problem.empty())
            Run(command);
        tried.push_back("as root, " + problem);
    }
    const std::string problem = UserNamespace();
    if (problem.empty())
        Run(command);
    tried.push_back(problem);
    if (geteuid() != 0) {
        const std::string sudo = ThroughSudo(command);
        tried.push_back(sudo.empty() ? "no sudo" : sudo);
    }
    std::string why;
    for (const std::string& step : tried)
        why += (why.empty() ? "" : "; ") + step;
    const char* required = std::getenv("QLN_REQUIRE_ISOLATION");
    const bool required_here = required != nullptr && std::strcmp(required, "1") == 0;
    std::fprintf(stderr,
                 "qln_isolated: %s %s: it needs a network namespace of its own (root, user "
                 "namespaces open to users, or sudo without a password), and none could be made "
                 "(%s)\n",
                 required_here ? "cannot run" : "skipped", command[0], why.c_str());
    return required_here ? 1 : SKIPPED;
}
