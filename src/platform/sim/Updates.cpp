/*
 * Simulates a software update framework for the sim platform. The shared sim::Updates object keeps
 * the JSON feed on disk, the bundle's information dictionary, one reusable dialog and counters of
 * checks and reminders. StandardUpdaterController::Impl implements Updater on top of it. A user
 * check opens a session, shows a checking text, and after kFeedDelay replaces it with an error, an
 * available version or an up-to-date text. Scheduled checks stay silent unless a newer version
 * exists. Dismissing the window runs onDismiss, which the most recently constructed controller set
 * to stop a pending feed read and end the session.
 */
#include "platform/sim/Updates.h"

#include "platform/sim/SystemWindow.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Updater.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>
#include <QVersionNumber>
#include <vector>

namespace sim {

Updates& Updates::shared()
{
    // A function-local static is built on first use and lives until exit, so reset() is what
    // restores a clean state between uses.
    static Updates u;
    return u;
}

void Updates::reset()
{
    // Deleting the dialog makes the next showWindow build a fresh one; onDismiss is left as it is.
    delete window_;
    window_ = nullptr;
    texts_.clear();
    userChecks_ = scheduledChecks_ = reminders_ = 0;
    info_.clear();
}

std::optional<std::pair<QString, QString>> Updates::feedItem()
{
    // Example: items [{"version":"9"},{"version":"12","shortVersionString":"1.2"}] give
    // ("12","1.2"), because QVersionNumber ranks 12 above 9. A missing file gives nothing, and so
    // does unparseable JSON, since it reads as no items.
    QFile f(sim::Updates::feedPath());
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    // The flag is checked before the items, so an unreachable feed fails even while it still lists
    // versions.
    if (doc.object().value("unreachable").toBool())
        return std::nullopt;
    const QJsonArray items = doc.object().value("items").toArray();
    if (items.isEmpty())
        return std::nullopt;
    std::optional<std::pair<QString, QString>> best;
    // Items without a version are skipped. An equal version keeps the earlier item because the
    // comparison is strict.
    for (const auto& v : items) {
        const QJsonObject o = v.toObject();
        const QString version = o.value("version").toString();
        if (version.isEmpty())
            continue;
        if (!best || QVersionNumber::fromString(version) > QVersionNumber::fromString(best->first))
            best = std::make_pair(version, o.value("shortVersionString").toString(version));
    }
    return best;
}

QString Updates::feedPath() { return platform::paths::simRoot() + "/Library/Updates/appcast.json"; }

void Updates::writeFeed(const QString& version, const QString& shortVersion)
{
    // The write truncates and stores only items, so it also drops any unreachable flag.
    QDir().mkpath(QFileInfo(feedPath()).path());
    QFile f(feedPath());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const QJsonObject item{{"version", version}, {"shortVersionString", shortVersion}};
    f.write(QJsonDocument(QJsonObject{{"items", QJsonArray{item}}}).toJson());
}

void Updates::publishInstalledVersion(bool replace)
{
    if (replace || !QFile::exists(feedPath()))
        writeFeed(info("CFBundleVersion").value_or("1"), info("CFBundleShortVersionString").value_or("1.0"));
}

void Updates::makeFeedUnreachable()
{
    QFile f(feedPath());
    // The existing feed is kept so its items survive; a missing or unparseable file leaves a feed
    // holding only the flag.
    QJsonObject feed = f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    f.close();
    feed["unreachable"] = true;
    QDir().mkpath(QFileInfo(feedPath()).path());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QJsonDocument(feed).toJson());
}

void Updates::setInfo(const QString& key, std::optional<QString> value) { info_[key] = std::move(value); }

std::optional<QString> Updates::info(const QString& key) const
{
    // A stored entry wins even when it is empty, so setInfo(key, nullopt) makes a key that has a
    // default read as absent.
    if (const auto it = info_.find(key); it != info_.end())
        return it->second;
    if (key == "CFBundleShortVersionString")
        return QStringLiteral("1.0");
    if (key == "CFBundleVersion")
        return QStringLiteral("1");
    return std::nullopt;
}

void Updates::showWindow(const QString& text, const QString& button)
{
    // The text is recorded on every call, even when the same window is only retitled.
    texts_ << text;
    // The dialog is built once; later calls only change its title, label and button text.
    if (!window_) {
        window_ = new QDialog;
        window_->setObjectName("softwareUpdate");
        useSystemAppearance(window_);
        window_->setMinimumWidth(360);
        auto* layout = new QVBoxLayout(window_);
        auto* label = new QLabel(window_);
        label->setWordWrap(true);
        layout->addWidget(label);
        auto* buttons = new QDialogButtonBox(window_);
        auto* close = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
        close->setDefault(true);
        QObject::connect(buttons, &QDialogButtonBox::accepted, window_, &QDialog::accept);
        layout->addWidget(buttons);
        addCloseControl(window_);
        followSystemAppearance(window_); // it is kept, and shown again after the appearance changed
        // The button, Escape, the close control and the title bar's close all end in finished();
        // dismiss() itself only hides, so a dismissal never runs twice.
        QObject::connect(window_, &QDialog::finished, window_, [this] { dismiss(); });
    }
    window_->setWindowTitle(sim::systemText("Yazılım Güncelleme"));
    window_->findChild<QLabel*>()->setText(text);
    window_->findChild<QPushButton*>()->setText(button);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void Updates::dismiss()
{
    // Dismissing only hides, so window() still returns the same dialog afterwards.
    if (window_)
        window_->hide();
    if (onDismiss)
        onDismiss();
}

} // namespace sim

namespace platform::updates {

namespace {

constexpr const char* kAutomaticKey = "SUEnableAutomaticChecks";

// The simulated framework has nothing to install: the person is told, and closes it for later.
void showAvailable(const QString& version)
{
    sim::Updates::shared().showWindow(sim::systemText("Yeni bir sürüm var: %1.").arg(version), sim::systemText("Daha Sonra Hatırlat"));
}

bool isNewer(const QString& version)
{
    // When CFBundleVersion was set to nothing, every feed version above 0 counts as newer.
    const QString installed = sim::Updates::shared().info("CFBundleVersion").value_or("0");
    // "1.0" and "1" are one version.
    return QVersionNumber::fromString(version).normalized() > QVersionNumber::fromString(installed).normalized();
}

} // namespace

struct StandardUpdaterController::Impl : Updater {
    // When it is false, canCheckForUpdates stays false and no scheduled checks run.
    bool started = false;
    UserDriverDelegate* delegate = nullptr;
    // Set from the start of a user check, or when a scheduled check shows a version, until the
    // window is dismissed.
    bool session = false;
    std::vector<std::function<void(bool)>> observers;
    platform::Timer schedule;
    platform::Timer feed;
    QObject context; // queued deliveries die with the controller

    // An open session blocks a second user check.
    bool canCheckForUpdates() const override { return started && !session; }
    bool automaticallyChecksForUpdates() const override
    {
        const QVariant v = platform::UserDefaults::standard().object(kAutomaticKey);
        return v.isValid() ? v.toBool() : true; // the bundle opts in to daily checks
    }
    void setAutomaticallyChecksForUpdates(bool on) override { platform::UserDefaults::standard().set(kAutomaticKey, on); }
    void observeCanCheckForUpdates(std::function<void(bool)> observer) override
    {
        observers.push_back(std::move(observer));
        // Even the first value reaches a new observer through the queue, never during this call.
        deliver(observers.size() - 1);
    }

    // The value is captured when queued, so two quick flips deliver both values in order. The
    // index stays valid because observers are never removed.
    void deliver(size_t index)
    {
        const bool value = canCheckForUpdates();
        QMetaObject::invokeMethod(&context, [this, index, value] { observers[index](value); }, Qt::QueuedConnection);
    }
    void setSession(bool on)
    {
        // Observers hear only real changes.
        if (session == on)
            return;
        session = on;
        for (size_t i = 0; i < observers.size(); ++i)
            deliver(i);
    }
    void userCheck()
    {
        if (!canCheckForUpdates())
            return;
        setSession(true);
        sim::Updates::shared().countUserCheck();
        sim::Updates::shared().showWindow(sim::systemText("Güncellemeler denetleniyor…"), sim::systemText("Vazgeç"));
        // Dismissing during this delay stops the timer through onDismiss, so no result is shown.
        // After a result the session still lasts until the window is dismissed.
        feed.start(sim::Updates::kFeedDelay, [this] {
            const auto item = sim::Updates::feedItem();
            auto& fw = sim::Updates::shared();
            if (!item)
                fw.showWindow(sim::systemText("Güncelleme hatası! Güncelleme bilgileri alınırken bir hata oluştu."), sim::systemText("Tamam"));
            else if (isNewer(item->first))
                showAvailable(item->second);
            else
                fw.showWindow(sim::systemText("Güncelsiniz! Bu, şu anki en yeni sürüm."), sim::systemText("Tamam"));
        });
    }
    void scheduledCheck()
    {
        // A skipped check is not counted.
        if (!automaticallyChecksForUpdates() || session)
            return;
        sim::Updates::shared().countScheduledCheck();
        const auto item = sim::Updates::feedItem();
        if (!item || !isNewer(item->first))
            return; // scheduled checks stay silent unless there is something to install
        // A gentle reminder only counts; it opens no session and no window.
        if (delegate && delegate->supportsGentleScheduledUpdateReminders()) {
            sim::Updates::shared().countReminder();
            return;
        }
        setSession(true);
        showAvailable(item->second);
    }
};

StandardUpdaterController::StandardUpdaterController(bool startingUpdater, UserDriverDelegate* userDriverDelegate)
    : d(std::make_unique<Impl>())
{
    d->delegate = userDriverDelegate;
    d->started = startingUpdater;
    // Holds a raw Impl pointer; the destructor clears the hook before the Impl goes.
    sim::Updates::shared().onDismiss = [impl = d.get()] {
        impl->feed.stop();
        impl->setSession(false);
    };
    // The schedule starts only for a started updater.
    if (d->started)
        d->schedule.start(sim::Updates::kCheckInterval, [impl = d.get()] { impl->scheduledCheck(); }, true);
}

StandardUpdaterController::~StandardUpdaterController() { sim::Updates::shared().onDismiss = nullptr; }

void StandardUpdaterController::checkForUpdates() { d->userCheck(); }

Updater& StandardUpdaterController::updater() { return *d; }

std::optional<QString> infoDictionaryValue(const QString& key) { return sim::Updates::shared().info(key); }

} // namespace platform::updates
