// The simulated launchd keeps its jobs in the machine: a daemon outlives the process that
// started it, the next boot takes it over unless its program changed, and a recorded pid that
// now names another process is not taken for the daemon, and a daemon holds only its own
// standard files.
#include "platform/Paths.h"
#include "platform/sim/Launchd.h"
#include "platform/sim/Machine.h"
#include "support/SimTest.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kLabel = "com.example.daemon";

class Launchd : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        writeProgram("exec sleep 600");
        ASSERT_TRUE(QDir().mkpath(platform::paths::map("/Library/LaunchDaemons")));
        QFile plist(platform::paths::map("/Library/LaunchDaemons/" + kLabel + ".plist"));
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Label</key><string>" + kLabel.toUtf8()
                    + "</string><key>Program</key><string>/Library/PrivilegedHelperTools/" + kLabel.toUtf8()
                    + "</string><key>RunAtLoad</key><true/><key>KeepAlive</key><true/></dict></plist>");
    }
    void TearDown() override
    {
        sim::launchd::reset();
        SimTest::TearDown();
    }
    static void writeProgram(const QByteArray& body)
    {
        const QString path = platform::paths::map("/Library/PrivilegedHelperTools/" + kLabel);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile::remove(path); // a new file, as an installer's copy makes
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Where a descriptor points ("pipe:[…]", a path), empty when it is not open.
    static QString target(const QString& link)
    {
        char buffer[PATH_MAX] = {};
        const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buffer, sizeof buffer - 1);
        return n > 0 ? QString::fromLocal8Bit(buffer, n) : QString();
    }
    // Alive and not a zombie that nobody reaped.
    static bool running(qint64 pid)
    {
        QFile stat(QString("/proc/%1/stat").arg(pid));
        if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
    }
};

TEST_F(Launchd, TheNextBootTakesTheRunningDaemonOverUnlessItsProgramChanged)
{
    sim::launchd::bootInstalled();
    const qint64 first = sim::launchd::pid(kLabel);
    ASSERT_GT(first, 0);

    // A new boot of the machine, as Pelorn's next start: the daemon that runs is the job's.
    sim::launchd::bootInstalled();
    EXPECT_TRUE(sim::launchd::isLoaded(kLabel));
    EXPECT_EQ(sim::launchd::pid(kLabel), first);
    EXPECT_EQ(sim::launchd::launches(kLabel), 0) << "taken over, not started again";

    // A reinstalled program is another daemon: the old one ends, the new one starts.
    writeProgram("exec sleep 601");
    sim::launchd::bootInstalled();
    const qint64 second = sim::launchd::pid(kLabel);
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_FALSE(running(first));
}

TEST_F(Launchd, ARecordedPidOfAnotherProcessIsNotTheDaemon)
{
    QProcess stranger;
    stranger.start("sleep", {"600"});
    ASSERT_TRUE(stranger.waitForStarted());
    const qint64 reused = stranger.processId();
    for (const QJsonValue& recorded :
         {QJsonValue(QJsonObject{{"program", platform::paths::map("/Library/PrivilegedHelperTools/" + kLabel)},
                                 {"pid", double(reused)},
                                 {"started", 1.0}}),
          QJsonValue(double(reused))}) {
        {
            sim::machine::Transaction tx;
            tx.write("launchd", QJsonObject{{kLabel, recorded}});
        }
        EXPECT_EQ(sim::launchd::pid(kLabel), 0);
        sim::launchd::bootInstalled();
        EXPECT_TRUE(running(reused)) << "a process that is not the daemon is left alone";
        const qint64 daemon = sim::launchd::pid(kLabel);
        EXPECT_GT(daemon, 0);
        EXPECT_NE(daemon, reused);
        sim::launchd::reset();
    }
    stranger.kill();
    stranger.waitForFinished();
}

// A pipe a log reader holds open in the process that loads the job must not be held by the
// daemon too, or the reader waits until the daemon ends: the daemon gets its standard files and
// nothing else. On the real helper program.
TEST_F(Launchd, TheDaemonHoldsOnlyItsStandardFiles)
{
    const QString program = platform::paths::map("/Library/PrivilegedHelperTools/" + kLabel);
    QFile::remove(program);
    ASSERT_TRUE(QFile::copy(testpaths::buildDir() + "/src/PelornHelper", program));
    // Inheritable, as a shell hands its pipes and files down.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int file = ::open(QFile::encodeName(root() + "/open-in-parent").constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    const QStringList parents = {target(QString("/proc/self/fd/%1").arg(ends[0])),
                                 target(QString("/proc/self/fd/%1").arg(file))};

    sim::launchd::bootInstalled();
    const qint64 daemon = sim::launchd::pid(kLabel);
    ASSERT_GT(daemon, 0);
    // Once it runs the program it has closed what it must.
    const QString fds = QString("/proc/%1/fd/").arg(daemon);
    QElapsedTimer t;
    t.start();
    while (target(QString("/proc/%1/exe").arg(daemon)) != QFileInfo(program).canonicalFilePath() && t.elapsed() < 10000)
        QThread::msleep(5);
    ASSERT_TRUE(running(daemon));
    EXPECT_EQ(target(fds + "0"), "/dev/null");
    EXPECT_EQ(target(fds + "1"), "/dev/null");
    EXPECT_EQ(target(fds + "2"), sim::machine::stateFolder() + "/" + kLabel + ".log");
    for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        SCOPED_TRACE(("descriptor " + fd + ": " + target(fds + fd)).toStdString());
        EXPECT_FALSE(parents.contains(target(fds + fd)));
    }
    for (int fd : {ends[0], ends[1], file})
        ::close(fd);
}

} // namespace
