// The listening socket behind the simulated Mac's doors (the desk, the launch requests, the
// helper's service).
#include "platform/sim/Acceptor.h"
#include "support/SimTest.h"

#include <QFile>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using AcceptorTest = SimTest;

int connectTo(const QString& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Near the descriptor limit a queue of connections whose clients have gone would leave one at a
// time, each held until its owner saw the end: they are closed as they are taken, while a client
// that is still there (even one that has said all it will and waits for the answer) is handed
// over.
TEST_F(AcceptorTest, AConnectionWhoseClientHasGoneIsClosedAsItIsTaken)
{
    struct Case {
        const char* what;
        int shut; // what the client shuts before its connection is taken; -1 nothing, -2 closes it
        bool handedOver;
    };
    const Case cases[] = {
        {"connected", -1, true},
        {"done writing, waits for the answer", SHUT_WR, true},
        {"closed", -2, false},
        {"shut both ways", SHUT_RDWR, false},
    };
    const QString path = root() + "/door";
    std::vector<int> taken;
    sim::Acceptor acceptor(path, 0.5, "test", [&](int fd) { taken.push_back(fd); });
    ASSERT_TRUE(acceptor.isListening());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int client = connectTo(path);
        ASSERT_GE(client, 0);
        if (c.shut == -2)
            ::close(client);
        else if (c.shut >= 0)
            ::shutdown(client, c.shut);
        processEvents();
        EXPECT_EQ(taken.size(), c.handedOver ? 1u : 0u);
        if (!taken.empty()) { // the client's own connection: the answer reaches it
            char byte = 0;
            EXPECT_EQ(::send(taken.front(), "x", 1, MSG_NOSIGNAL), 1);
            EXPECT_EQ(::recv(client, &byte, 1, 0), 1);
            ::close(taken.front());
        }
        taken.clear();
        if (c.shut != -2)
            ::close(client);
    }
}

} // namespace
