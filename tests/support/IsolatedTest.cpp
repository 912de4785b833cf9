// qln_isolated: what runs under it has a network of its own, where another
// program's abstract socket (an X server's, a bus's) is out of sight and the
// loopback is up, and it is still the same user.
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// What the shell command prints, run under qln_isolated as a test is (not
// inside another one's namespace).
std::string Inside(const std::string& command, int* status = nullptr) {
    const std::string line =
        std::string("env -u QLN_ISOLATED ") + QLN_ISOLATED_PATH + " sh -c '" + command + "'";
    FILE* pipe = popen(line.c_str(), "r");
    std::string out;
    if (pipe == nullptr)
        return out;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        out += buffer.data();
    const int ended = pclose(pipe);
    if (status != nullptr)
        *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string Outside(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 256> buffer{};
    std::string out = pipe != nullptr && fgets(buffer.data(), buffer.size(), pipe) != nullptr
                          ? buffer.data()
                          : "";
    if (pipe != nullptr)
        pclose(pipe);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(Isolated, RunsTheCommandAsTheSameUserInANetworkOfItsOwn) {
    int status = 0;
    const std::string user = Inside("id -u", &status);
    if (status == 77)
        GTEST_SKIP() << "no namespace can be made here";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(user, std::to_string(geteuid()));
    EXPECT_NE(Inside("readlink /proc/self/ns/net"), Outside("readlink /proc/self/ns/net"));
    EXPECT_EQ(Inside("cat /sys/class/net/lo/flags"), "0x9") << "lo is up (IFF_UP | IFF_LOOPBACK)";
    // The exit status of the command is the helper's.
    Inside("exit 3", &status);
    EXPECT_EQ(status, 3);
}

TEST(Isolated, AnAbstractSocketOfAnotherProgramIsOutOfSight) {
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "qln-isolated-test-" + std::to_string(getpid());
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    const std::string count = "grep -c @" + name + " /proc/net/unix";
    ASSERT_EQ(Outside(count), "1");
    int status = 0;
    const std::string seen = Inside(count, &status);
    close(listener);
    if (status == 77)
        GTEST_SKIP() << "no namespace can be made here";
    EXPECT_EQ(seen, "0");
}
} // namespace
