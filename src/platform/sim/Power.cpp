/*
 * Simulates system power for the processes that share one sim root. The power settings, the count
 * of open power-management connections and the log of allowed changes live in the "pmsettings" and
 * "power-events" documents, and each change is a read-modify-write inside a machine::Transaction.
 * A process that registers and then joins the main loop listens on a local socket named by its
 * pid. sendMessage connects to each of those sockets, writes "<message> <argument>" and waits for
 * "allow <argument>". deliver hands each received line to the registered callback, and
 * allowPowerChange logs the allow and answers on the same socket.
 */
#include "platform/sim/Power.h"

#include "platform/DynamicSymbols.h"
#include "platform/PowerEvents.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QPointer>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace sim::power {
namespace {

// This flag is local to the process, unlike the shared documents, and only globalSymbol reads it.
std::atomic<bool> gSettingCallAvailable{true};

QString portFolder() { return machine::stateFolder() + "/power"; }

int counter(const char* key)
{
    machine::Transaction tx;
    return tx.read("power-events")[key].toInt();
}

void addToCounter(const char* key, int delta)
{
    // The transaction stays open across the read and the write, so another process cannot slip a
    // change in between and have it overwritten.
    machine::Transaction tx;
    QJsonObject doc = tx.read("power-events");
    doc[key] = doc[key].toInt() + delta;
    tx.write("power-events", doc);
}

} // namespace

int openConnections() { return counter("openConnections"); }

void setPowerManagementAvailable(bool available)
{
    machine::Transaction tx;
    QJsonObject doc = tx.read("power-events");
    // The value is stored negated, so a fresh sim root, where the key is absent and reads as
    // false, has management available.
    doc["managementUnavailable"] = !available;
    tx.write("power-events", doc);
}

void setSettingCallAvailable(bool available) { gSettingCallAvailable = available; }

QVariant systemSetting(const QString& key)
{
    machine::Transaction tx;
    return tx.read("pmsettings")["settings"].toObject()[key].toVariant();
}

int settingWrites(const QString& key)
{
    machine::Transaction tx;
    int n = 0;
    for (const QJsonValue& w : tx.read("pmsettings")["writes"].toArray())
        n += w.toObject()["key"].toString() == key;
    return n;
}

QList<Allowed> allowedChanges()
{
    machine::Transaction tx;
    QList<Allowed> out;
    for (const QJsonValue& v : tx.read("power-events")["allowed"].toArray())
        out.append({qint64(v["pid"].toDouble()), quint32(v["message"].toDouble())});
    return out;
}

QList<qint64> sendMessage(quint32 message, int timeoutMs)
{
    // The counter is static, so arguments stay distinct across calls in this process and a reply
    // to an older message never matches a newer one.
    static std::atomic<quint64> nextArgument{1};
    const bool needsAnswer = message != platform::power::kMessageSystemHasPoweredOn;
    struct Client {
        qint64 pid;
        std::unique_ptr<QLocalSocket> socket;
        quint64 argument;
    };
    std::vector<Client> clients;
    // Each socket file in the port folder is named by a registered pid. QDir::System is needed
    // because sockets are not regular files.
    for (const QString& name : QDir(portFolder()).entryList(QDir::System | QDir::Files)) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(portFolder() + "/" + name);
        // A socket whose process is gone does not connect within a second and is left out of the
        // result.
        if (!socket->waitForConnected(1000))
            continue;
        const quint64 argument = nextArgument++;
        socket->write(QByteArray::number(message) + " " + QByteArray::number(argument) + "\n");
        socket->waitForBytesWritten(1000);
        clients.push_back({name.toLongLong(), std::move(socket), argument});
    }
    QList<qint64> answered;
    // One timer serves all clients, so timeoutMs bounds the whole wait, not each client. With
    // 10000 ms and a first client that answers after 9000 ms, the second client gets at most the
    // remaining 1000 ms.
    QElapsedTimer elapsed;
    elapsed.start();
    for (Client& c : clients) {
        if (!needsAnswer) {
            answered.append(c.pid);
            continue;
        }
        while (!c.socket->canReadLine() && c.socket->state() == QLocalSocket::ConnectedState
               && elapsed.elapsed() < timeoutMs)
            c.socket->waitForReadyRead(int(std::max<qint64>(1, timeoutMs - elapsed.elapsed())));
        // Only the exact answer for this client's own argument counts. A missing line, other text
        // or a timeout leaves the pid out.
        if (c.socket->readLine().trimmed() == "allow " + QByteArray::number(c.argument))
            answered.append(c.pid);
    }
    return answered;
}

} // namespace sim::power

// The registered side of the power messages: a local server on the registering thread.
struct platform::power::NotificationPort {
    uint32_t rootPort = 0;
    void* refcon = nullptr;
    Callback callback = nullptr;
    std::unique_ptr<QLocalServer> server;
    struct Pending {
        // Because this is a QPointer, it reads as null once the disconnected socket is deleted,
        // and allowPowerChange then only logs the allow.
        QPointer<QLocalSocket> socket; // the system, waiting for the answer
        uint32_t message = 0;
    };
    QMap<quint64, Pending> pending; // by message argument
};

namespace platform::power {
namespace {

std::mutex gPortsMutex;
QMap<uint32_t, NotificationPort*> gPorts;
uint32_t gNextRootPort = 0x9001;

void deliver(NotificationPort* port, QLocalSocket* socket)
{
    // One readyRead can carry several messages. Lines that are not exactly "<message> <argument>"
    // are skipped.
    while (socket->canReadLine()) {
        const QList<QByteArray> parts = socket->readLine().trimmed().split(' ');
        if (parts.size() != 2)
            continue;
        const uint32_t message = parts[0].toUInt();
        const quint64 argument = parts[1].toULongLong();
        // The entry is recorded before the callback runs, so a callback that calls
        // allowPowerChange at once finds it.
        port->pending[argument] = {socket, message};
        port->callback(port->refcon, port->rootPort, message, reinterpret_cast<void*>(uintptr_t(argument)));
    }
}

} // namespace

uint32_t registerForSystemPower(void* refcon, NotificationPort** port, Callback callback, uint32_t* notifier)
{
    if (!port || !callback || !notifier)
        return 0;
    auto* p = new NotificationPort; // lives as long as the registration: the process
    p->refcon = refcon;
    p->callback = callback;
    {
        std::lock_guard lock(gPortsMutex);
        p->rootPort = gNextRootPort++;
        gPorts[p->rootPort] = p;
    }
    *port = p;
    *notifier = p->rootPort + 1;
    // The notifier handed back is rootPort + 1, while allowPowerChange looks ports up by rootPort.
    return p->rootPort;
}

void addToMainRunLoop(NotificationPort* port)
{
    if (!port || port->server)
        return;
    QDir().mkpath(sim::power::portFolder());
    const QString path = sim::power::portFolder() + "/" + QString::number(::getpid());
    // This removes a socket file left at this pid's path, which would otherwise make listen fail.
    QLocalServer::removeServer(path);
    port->server = std::make_unique<QLocalServer>();
    // Moving the server to the application's thread makes its connections and reads run in that
    // thread's event loop. Without an application, the server stays on the calling thread.
    if (QCoreApplication::instance())
        port->server->moveToThread(QCoreApplication::instance()->thread());
    QObject::connect(port->server.get(), &QLocalServer::newConnection, [port] {
        while (QLocalSocket* s = port->server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::readyRead, [port, s] { deliver(port, s); });
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            // deliver runs at once, in case data arrived before readyRead was connected.
            deliver(port, s);
        }
    });
    port->server->listen(path);
}

int32_t allowPowerChange(uint32_t rootPort, void* argument)
{
    NotificationPort* port;
    {
        std::lock_guard lock(gPortsMutex);
        port = gPorts.value(rootPort);
    }
    if (!port)
        return int32_t(0xE00002C2);
    const quint64 arg = quint64(reinterpret_cast<uintptr_t>(argument));
    if (!port->pending.contains(arg))
        return int32_t(0xE00002C2);
    // take removes the entry, so a second allow for the same argument returns the error.
    const NotificationPort::Pending pending = port->pending.take(arg);
    {
        // The allow is logged before the socket answers, so by the time sendMessage sees the
        // answer, allowedChanges already lists it.
        sim::machine::Transaction tx;
        QJsonObject doc = tx.read("power-events");
        QJsonArray allowed = doc["allowed"].toArray();
        allowed.append(QJsonObject{{"pid", double(::getpid())}, {"message", double(pending.message)}});
        doc["allowed"] = allowed;
        tx.write("power-events", doc);
    }
    if (pending.socket) {
        pending.socket->write("allow " + QByteArray::number(arg) + "\n");
        pending.socket->flush();
    }
    return 0;
}

int32_t setSystemPowerSetting(const QString& key, const QVariant& value)
{
    sim::machine::Transaction tx;
    QJsonObject doc = tx.read("pmsettings");
    QJsonObject settings = doc["settings"].toObject();
    settings[key] = QJsonValue::fromVariant(value);
    QJsonArray writes = doc["writes"].toArray();
    // The current value and the write log change in one transaction, so systemSetting and
    // settingWrites agree across processes.
    writes.append(QJsonObject{{"key", key}, {"value", QJsonValue::fromVariant(value)}});
    doc["settings"] = settings;
    doc["writes"] = writes;
    tx.write("pmsettings", doc);
    return 0;
}

uint32_t findPowerManagement()
{
    {
        sim::machine::Transaction tx;
        if (tx.read("power-events")["managementUnavailable"].toBool())
            return 0;
    }
    sim::power::addToCounter("openConnections", 1);
    return sim::power::kManagementConnection;
}

void serviceClose(uint32_t connection)
{
    if (connection == sim::power::kManagementConnection)
        sim::power::addToCounter("openConnections", -1);
}

QVariantMap copySystemPowerSettings()
{
    sim::machine::Transaction tx;
    return tx.read("pmsettings")["settings"].toObject().toVariantMap();
}

} // namespace platform::power

namespace platform::dynamic {

void* globalSymbol(const char* name)
{
    // The setting call is found only while this process's flag allows it. Every other name, and
    // this one when the flag is off, goes to the window-server lookup, which yields null for names
    // it does not answer.
    if (std::strcmp(name, "IOPMSetSystemPowerSetting") == 0 && sim::power::gSettingCallAvailable)
        return reinterpret_cast<void*>(&platform::power::setSystemPowerSetting);
    return sim::windowServerSymbol(name);
}

} // namespace platform::dynamic
