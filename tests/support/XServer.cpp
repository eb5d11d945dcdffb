/*
 * Runs a headless Xvfb server, and optionally a trayer status area on it, and drives both through
 * external tools for tests. start() launches the server and learns its display number.
 * environment() passes that display to children, so the status area and the tools behind capture,
 * click, key, pointer and window queries all act on that one server. Each failure leaves a message
 * in error_. stop() runs from the destructor and at the start of start(), and it ends the status
 * area before the server.
 */
#include "support/XServer.h"

#include <QElapsedTimer>
#include <QMap>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

namespace {

// The child ends with the test process, even when that is killed or crashes.
void endWithParent(QProcess& process)
{
    // The modifier runs in the child after fork, so the death signal is tied to the process that
    // started it.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void end(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    // Sends a terminate first, and kills the process only if it is still there after three
    // seconds.
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    // The pointer is cleared on every path that gets here, so a later end() on it returns at once.
    process.reset();
}

} // namespace

XServer::XServer() = default;

XServer::~XServer() { stop(); }

// True when Xvfb is found on the PATH.
bool XServer::installed() { return !QStandardPaths::findExecutable("Xvfb").isEmpty(); }

bool XServer::start(QSize screen)
{
    // Any earlier server and status area are ended first, so one object runs at most one server.
    stop();
    error_.clear();
    server_ = std::make_unique<QProcess>();
    endWithParent(*server_);
    server_->setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd: the server takes the first free display and writes its number when it is
    // ready for clients, so no two servers race for one number and no sleep is needed.
    const QString geometry = QString("%1x%2x24").arg(screen.width()).arg(screen.height());
    // Display fd 1 is the server's standard output, which the loop below reads.
    server_->start("Xvfb", {"-displayfd", "1", "-screen", "0", geometry, "-nolisten", "tcp"});
    if (!server_->waitForStarted(5000)) {
        error_ = "Xvfb did not start: " + server_->errorString();
        server_.reset();
        return false;
    }
    QByteArray out;
    QElapsedTimer elapsed;
    elapsed.start();
    // Reads until a full line arrives, ten seconds pass or the server exits, polling in 100 ms
    // steps.
    while (!out.contains('\n') && elapsed.elapsed() < 10000 && server_->state() == QProcess::Running) {
        server_->waitForReadyRead(100);
        out += server_->readAllStandardOutput();
    }
    bool number = false;
    // The trimmed line is the display number. For example, "99\n" gives 99 and so display_ ":99".
    const int n = out.trimmed().toInt(&number);
    // Having no number means the server quit or stayed silent, so its standard error goes into the
    // message.
    if (!number) {
        error_ = "Xvfb gave no display: " + QString::fromLocal8Bit(server_->readAllStandardError());
        end(server_);
        return false;
    }
    display_ = ":" + QString::number(n);
    return true;
}

bool XServer::startStatusArea()
{
    if (!isRunning()) {
        error_ = "no X server";
        return false;
    }
    // On a loaded machine trayer has now and then found the new server's display closed to it
    // ("cannot open display") though the server had said it was ready: one that quit so is
    // started once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Each attempt, two at most, starts a fresh trayer on the server's display.
        end(statusArea_);
        statusArea_ = std::make_unique<QProcess>();
        endWithParent(*statusArea_);
        statusArea_->setProcessEnvironment(environment());
        statusArea_->setProcessChannelMode(QProcess::MergedChannels);
        statusArea_->start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
        if (!statusArea_->waitForStarted(5000)) {
            error_ = "trayer did not start: " + statusArea_->errorString();
            statusArea_.reset();
            return false;
        }
        QElapsedTimer elapsed;
        elapsed.start();
        // A window of class trayer appearing counts as ready. waitForFinished serves as a 100 ms
        // pause and ends the loop early if trayer quits.
        while (elapsed.elapsed() < 10000 && statusArea_->state() == QProcess::Running) {
            QByteArray windows;
            if (runTool("xdotool", {"search", "--class", "trayer"}, &windows) && !windows.trimmed().isEmpty())
                return true;
            statusArea_->waitForFinished(100);
        }
        // Merged channels put trayer's own messages into this text.
        error_ = "trayer showed no window: " + QString::fromLocal8Bit(statusArea_->readAll());
        if (statusArea_->state() == QProcess::Running)
            break; // running without a window: another start would not help
        // Pauses half a second before the one retry.
        QThread::msleep(500);
    }
    end(statusArea_);
    return false;
}

void XServer::stop()
{
    end(statusArea_);
    end(server_);
    display_.clear();
}

bool XServer::isRunning() const { return server_ && server_->state() == QProcess::Running; }

QProcessEnvironment XServer::environment(QProcessEnvironment base) const
{
    // DISPLAY and QT_QPA_PLATFORM are overwritten whatever base held, so a Qt child uses xcb on
    // this server.
    base.insert("DISPLAY", display_);
    base.insert("QT_QPA_PLATFORM", "xcb");
    return base;
}

bool XServer::runTool(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(program, arguments);
    if (!tool.waitForStarted(5000)) {
        error_ = program + " did not start: " + tool.errorString();
        return false;
    }
    // A tool still running after ten seconds is killed and reported as not finishing.
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(1000);
        error_ = program + " did not finish";
        return false;
    }
    // Output is handed back even when the exit check below then fails.
    if (output)
        *output = tool.readAllStandardOutput();
    // A crash or a non-zero exit counts as failure, and the tool's standard error is kept in
    // error_.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        error_ = program + " failed: " + QString::fromLocal8Bit(tool.readAllStandardError());
        return false;
    }
    return true;
}

QImage XServer::capture(const QString& savePath)
{
    QByteArray png;
    // import writes the whole root window as PNG to standard output, which is read from memory
    // here.
    if (!isRunning() || !runTool("import", {"-window", "root", "png:-"}, &png))
        return {};
    QImage image;
    if (!image.loadFromData(png, "PNG")) {
        error_ = "import gave no picture";
        return {};
    }
    // Saving is optional and its result is not checked; the image is returned either way.
    if (!savePath.isEmpty())
        image.save(savePath, "PNG");
    return image;
}

bool XServer::click(QPoint at)
{
    return isRunning()
        && runTool("xdotool",
                   {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

bool XServer::key(const QStringList& keys)
{
    return isRunning() && runTool("xdotool", QStringList{"key"} + keys);
}

bool XServer::movePointer(QPoint to)
{
    return isRunning() && runTool("xdotool", {"mousemove", QString::number(to.x()), QString::number(to.y())});
}

std::vector<QRect> XServer::windows(const QStringList& criteria)
{
    QByteArray out;
    std::vector<QRect> found;
    // xdotool's search fails when it finds nothing: that is an empty answer, not an error.
    if (!isRunning() || !runTool("xdotool", QStringList{"search", "--onlyvisible"} + criteria + QStringList{"getwindowgeometry", "--shell", "%@"}, &out))
        return found;
    // getwindowgeometry --shell prints KEY=value lines. The values collect in v, and the code
    // takes each SCREEN line as the end of one window, building a rectangle from the latest X, Y,
    // WIDTH and HEIGHT.
    QMap<QString, int> v;
    for (const QByteArray& line : out.split('\n')) {
        // Lines that don't split into exactly two parts on '=' are skipped, including the empty
        // piece after the last newline.
        const QList<QByteArray> kv = line.trimmed().split('=');
        if (kv.size() != 2)
            continue;
        v[QString::fromLatin1(kv[0])] = kv[1].toInt();
        if (kv[0] == "SCREEN")
            found.emplace_back(v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]);
    }
    return found;
}
