/*
 * Builds the sleep card: one switch that keeps the machine from sleeping when idle, one that also
 * keeps the display on, an error line, and a button that puts the system to sleep at once. The
 * switches read and write SleepManager through lambdas. A ViewSync that follows
 * SleepManager::changed, plus one direct call, runs sync(). sync() repaints the toggles, enables
 * the display switch only while sleep is prevented, and shows the manager's settings error.
 */
#include "window/SleepCard.h"

#include "app/SleepManager.h"
#include "app/Texts.h"
#include "design/Buttons.h"
#include "design/Card.h"
#include "design/Controls.h"
#include "design/Rows.h"
#include "design/Theme.h"
#include "design/ViewSync.h"
#include "platform/PowerEvents.h"

#include <QVBoxLayout>

SleepCard::SleepCard(SleepManager& sleep, QWidget* parent) : QWidget(parent), sleep_(sleep)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(14);
    outer->addWidget(card);
    card->addWidget(new CardHeader(Texts::tr("Uyku"), "moon"));
    prevent_ = new SwitchRow(Texts::tr("Quendrel açıkken uyumasın"),
                             Texts::tr("Mac boşta kalınca uykuya geçmez. Elle uyutmak (panelde ay düğmesi) her zaman çalışır."),
                             std::nullopt,
                             {[this] { return sleep_.preventSleep(); }, [this](bool on) { sleep_.setPreventSleep(on); }});
    card->addWidget(prevent_);
    keepDisplay_ = new SwitchRow(Texts::tr("Ekran da açık kalsın"), std::nullopt, std::nullopt,
                                 {[this] { return sleep_.keepDisplayOn(); }, [this](bool on) { sleep_.setKeepDisplayOn(on); }});
    card->addWidget(keepDisplay_);
    error_ = new ErrorText;
    card->addWidget(error_);
    sleepNow_ = new GlassButton(Texts::tr("Şimdi uyut"), "moon.fill");
    connect(sleepNow_, &QPushButton::clicked, this, [] { sleepNow(); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(sleepNow_);
    buttonRow->addStretch(1);
    card->addLayout(buttonRow);

    auto* binding = new ViewSync(this, [this] { sync(); });
    binding->follow(&sleep_, &SleepManager::changed);
    sync();
}

void SleepCard::sleepNow()
{
    const uint32_t connection = platform::power::findPowerManagement();
    // A zero connection means power management was not found, and the button then does nothing.
    if (connection == 0)
        return;
    platform::power::sleepSystem(connection); // the result is not looked at
    // The connection is closed after the sleep request, whatever that request returned.
    platform::power::serviceClose(connection);
}

void SleepCard::sync()
{
    // Both toggles are repainted so they draw the manager's values after each change.
    prevent_->toggle()->update();
    keepDisplay_->toggle()->update();
    // The display switch is greyed out whenever sleep is allowed.
    keepDisplay_->setEnabled(sleep_.preventSleep()); // keeps its stored value meanwhile
    error_->setError(sleep_.settingsError());
}
