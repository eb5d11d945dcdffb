/*
 * Builds the overview page from the hub's managers: an indicator row and the controls section,
 * then, only when a battery exists, two LazySections for power and the 24-hour history, each
 * holding a fixed height until it is built. While the page is shown, a timer rereads the power
 * source and smart battery every kRereadInterval. Both hideEvent and the destructor stop that
 * timer. readBeforeShowing lets the caller read and flush the views while the page is hidden, and
 * the next showEvent then skips its own first read.
 */
#include "window/OverviewPage.h"

#include "app/Hub.h"
#include "app/Texts.h"
#include "design/LazySection.h"
#include "design/Paint.h"
#include "design/TextLine.h"
#include "design/ViewSync.h"
#include "window/ControlsSection.h"
#include "window/KPIRow.h"
#include "window/PowerSection.h"

#include <QShowEvent>
#include <QVBoxLayout>

OverviewSection::OverviewSection(const QString& title, QWidget* content, QWidget* parent) : QWidget(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(new TextLine(title, design::title3Font(QFont::DemiBold)));
    stack->addWidget(content);
}

OverviewPage::OverviewPage(Hub& hub, QWidget* parent) : QWidget(parent), hub_(hub)
{
    // This is checked only once, at construction, so the battery sections are never added later.
    const bool hasBattery = hub_.battery.hasBattery();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(24);
    kpis_ = new KPIRow(hub_.battery, hub_.battery.live(), hub_.display, hub_.audio, hub_.audio.level());
    stack->addWidget(kpis_);
    controls_ = new ControlsSection(hub_.display, hub_.audio, hasBattery, hub_);
    stack->addWidget(new OverviewSection(Texts::tr("Kontroller"), controls_));
    // The sections below the fold hold the room they take in the default window, so the scroll
    // bar's handle keeps its length as they are built.
    if (hasBattery) {
        power_ = new LazySection([this] {
            return new OverviewSection(Texts::tr("Pil ve güç"), new PowerSection(hub_.battery, hub_.battery.live()));
        }, kPowerHeight);
        stack->addWidget(power_);
        history_ = new LazySection([this] {
            return new OverviewSection(Texts::tr("Geçmiş · son 24 saat"), new HistoryContainer(hub_.battery));
        }, kHistoryHeight);
        stack->addWidget(history_);
    }
}

// The timer's callback captures this, so the timer is stopped here as the page is destroyed.
OverviewPage::~OverviewPage() { reread_.stop(); }

void OverviewPage::reread()
{
    hub_.battery.readPowerSource();
    hub_.battery.readSmartBattery();
}

void OverviewPage::readBeforeShowing()
{
    // Once the page is visible, the timer handles the rereads instead.
    if (isVisible())
        return;
    reread();
    // Flushing each ViewSync makes the views take the new figures now, while they are hidden,
    // rather than on a later update.
    for (ViewSync* sync : findChildren<ViewSync*>())
        sync->flush();
    readForShowing_ = true;
}

void OverviewPage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A show event that arrives while the timer is already running neither reads again nor
    // restarts the timer.
    if (reread_.isActive())
        return;
    // If readBeforeShowing already read, that read stands for this showing. Clearing the flag
    // makes the next showing read again.
    if (!readForShowing_)
        reread();
    readForShowing_ = false;
    reread_.start(kRereadInterval, [this] { reread(); }, true);
}

void OverviewPage::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    reread_.stop();
}
