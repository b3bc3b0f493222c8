// Web addresses and mail messages: the URIs, and the opener started with an
// argument vector that no shell reads.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/host/Opener.h"
#include "platform/mac/MacBrowser.h"
#include "platform/mac/base/MacNetworkSystem.h"
#include "tests/support/TempDir.h"

namespace {

TEST(MailTest, MailUrisEncodeEveryFieldSoNoneCanAddAHeader)
{
    struct Case {
        const char* address;
        const char* subject;
        const char* body;
        const char* uri;
    };
    // In the subject and body, spaces, line breaks and marks such as '&', ':' and '@' become
    // lower-case %xx, so a CR LF in a subject stays part of its text as %0d%0a. The address keeps
    // '@', '+' and '=', but its '?' becomes %3f, or the header part would begin early. With no
    // subject the body still follows as "?&body=".
    const Case cases[] = {
        {"a@b.org", "", "", "mailto:a@b.org"},
        {"a@b.org", "", "one\ntwo & three", "mailto:a@b.org?&body=one%0atwo%20%26%20three"},
        {"a@b.org", "Hi there", "x", "mailto:a@b.org?subject=Hi%20there&body=x"},
        {"", "s", "", "mailto:?subject=s"},
        {"a@b.org", "x\r\nBcc: e@vil", "", "mailto:a@b.org?subject=x%0d%0aBcc%3a%20e%40vil"},
        {"a@b.org", "x&bcc=e@vil", "", "mailto:a@b.org?subject=x%26bcc%3de%40vil"},
        {"a@b.org?bcc=e@vil", "", "", "mailto:a@b.org%3fbcc=e@vil"},
        {"a+b@c.org", "", "50%#", "mailto:a+b@c.org?&body=50%25%23"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mailUri(c.address, c.subject, c.body), c.uri) << c.subject << " / " << c.body;
    EXPECT_EQ(browserUri("example.org/news"), "http://example.org/news");
}

TEST(OpenerTest, TheOpenerGetsTheUriAsItsOneArgument)
{
    EXPECT_EQ(host::openerArguments("mailto:x"), (std::vector<std::string>{"xdg-open", "mailto:x"}));

    // A stand-in desktop opener first on the search path writes down what it was given.
    TempDir tmp;
    const std::string record = tmp.str() + "/args";
    const std::string trap = tmp.str() + "/pwned";
    // The record is written under the name args.part and then renamed, so the polling loop below
    // can't find it half written. Its first line is the number of arguments, then comes one
    // argument to a line.
    tmp.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record + ".part\"\nmv \"" + record +
                                  ".part\" \"" + record + "\"\n");
    chmod((tmp.str() + "/bin/xdg-open").c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", (tmp.str() + "/bin:" + savedPath).c_str(), 1);

    // Each of the three forms would create the trap file if a shell expanded the line: a
    // substitution, backticks and a pipe.
    const String subject = "$(touch " + trap + "); `touch " + trap + "` | touch " + trap;
    composeMail("a@b.org", subject, "line 1\nline 2");
    setenv("PATH", savedPath.c_str(), 1);

    // The opener runs as a process of its own, so its record may come after composeMail returns.
    // After ten seconds the wait gives up, the text stays empty and the comparison fails.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "1\n" + mailUri("a@b.org", subject, "line 1\nline 2") + "\n");
    EXPECT_FALSE(std::filesystem::exists(trap)) << "no shell ran the subject";
}

TEST(NetworkTest, ClosingASocketShutsItDownAndClosesTheDescriptorOnce)
{
    MacNetworkSystem network;
    EXPECT_FALSE(network.platformStartUp());
    NetSocket socket;
    socket.descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(socket.descriptor, 0);
    // The number is kept aside because closing sets the field to -1, and the kernel is asked about
    // the old number.
    const int fd = socket.descriptor;
    network.platformCloseSocket(socket);
    EXPECT_EQ(socket.descriptor, -1);
    errno = 0;
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    // The field is -1 by now, so this repeated call has no descriptor left to close.
    network.platformCloseSocket(socket);
}

} // namespace
