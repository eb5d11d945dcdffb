/*
 * Keeps several processes on one virtual clock through files in the machine's state folder. The
 * leading process calls publish to write its wall time to clock.json. A following process calls
 * follow once: it starts its virtual clock at that time, polls the file every millisecond,
 * advances to each newer time and writes the time it reached to its own file under clock-ack.
 * waitForFollower lets the leader block until a given follower has acknowledged the time last
 * published.
 */
#include "platform/sim/SharedClock.h"

#include "platform/Clock.h"
#include "platform/sim/Machine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <optional>
#include <unistd.h>

namespace sim::sharedclock {
namespace {

QString clockPath() { return machine::stateFolder() + "/clock.json"; }
QString ackPath(qint64 pid) { return machine::stateFolder() + "/clock-ack/" + QString::number(pid); }

// QSaveFile writes to a temporary file and renames it on commit, so a polling reader sees either
// the old contents or the new, never half a file; false when the open or the commit fails.
bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return f.commit();
}

// No value when the file is missing, unreadable, not a JSON object or has no numeric "wall" field.
std::optional<double> readWall(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonValue v = QJsonDocument::fromJson(f.readAll()).object()["wall"];
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

bool acknowledge(double wall)
{
    return writeAtomically(ackPath(::getpid()), QJsonDocument(QJsonObject{{"wall", wall}}).toJson(QJsonDocument::Compact));
}

} // namespace

void publish()
{
    writeAtomically(clockPath(),
                    QJsonDocument(QJsonObject{{"wall", platform::clock::wallNow()}}).toJson(QJsonDocument::Compact));
}

// The target is read once, so a later publish is not waited for. False on timeout, when nothing
// was published, or when the follower no longer exists (signal 0 only probes the pid).
bool waitForFollower(qint64 pid, int timeoutMs)
{
    const std::optional<double> target = readWall(clockPath());
    if (!target)
        return false;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < timeoutMs) {
        const std::optional<double> reached = readWall(ackPath(pid));
        if (reached && *reached >= *target)
            return true;
        if (::kill(pid_t(pid), 0) != 0)
            return false;
        QThread::usleep(500); // another process's progress, not a timer of ours
    }
    return false;
}

void follow()
{
    const std::optional<double> start = readWall(clockPath());
    if (!start)
        return;
    platform::clock::testing::useVirtual(*start);
    auto* poll = new QTimer; // for the life of the process
    poll->setInterval(1);
    // The first turn acknowledges the start: the event loop runs, everything before it is done.
    // An acknowledgement that could not be written (a process out of descriptors) is owed until
    // it is.
    QObject::connect(poll, &QTimer::timeout, [reached = *start, owed = true]() mutable {
        // Example: started at 100, a publish of 105 advances the clock by 105 minus the virtual
        // now, and 105 becomes the acknowledgement owed.
        const std::optional<double> wall = readWall(clockPath());
        if (wall && *wall > reached) {
            platform::clock::testing::advance(*wall - platform::clock::wallNow());
            reached = *wall;
            owed = true;
        }
        if (owed)
            owed = !acknowledge(reached);
    });
    poll->start();
}

} // namespace sim::sharedclock
