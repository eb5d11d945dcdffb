/*
 * Builds the mouse page as a grid of cards: one with switches for smooth and reversed scrolling,
 * one with sliders for the smooth scroll's step and glide, and one with a button to the system's
 * accessibility settings. Each control reads and writes the scroll manager through a getter and
 * setter pair of lambdas. One ViewSync runs sync() whenever the scroll manager or the input tap
 * reports a change. sync() enables the tuning card only while smooth scrolling is on, refreshes
 * the readouts and errors, and puts the permission card in the grid only while the tap is not
 * running.
 */
#include "window/MousePage.h"

#include "window/GridCells.h"

#include "app/InputTap.h"
#include "app/ScrollManager.h"
#include "app/Texts.h"
#include "design/Buttons.h"
#include "design/Card.h"
#include "design/Controls.h"
#include "design/Grid.h"
#include "design/Rows.h"
#include "design/Sliders.h"
#include "design/Theme.h"
#include "design/ViewSync.h"

#include <QVBoxLayout>
#include <cmath>

MousePage::MousePage(ScrollManager& scroll, InputTap& input, QWidget* parent)
    : QWidget(parent), scroll_(scroll), input_(input)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* grid = new CardGrid(300, 12, true);
    outer->addWidget(grid);

    auto* scrolling = new Card(14);
    scrolling->addWidget(new CardHeader(Texts::tr("Kaydırma"), "computermouse"));
    scrolling->addWidget(new SwitchRow(Texts::tr("Yumuşak kaydırma"),
                                       Texts::tr("Tekerlek adımlarını akıcı bir harekete çevirir."), std::nullopt,
                                       {[this] { return scroll_.smoothEnabled(); },
                                        [this](bool on) { scroll_.setSmoothEnabled(on); }}));
    scrolling->addWidget(new SwitchRow(Texts::tr("Yönü ters çevir"),
                                       Texts::tr("Yalnızca farede; trackpad doğal kaydırmada kalır."), std::nullopt,
                                       {[this] { return scroll_.reverseEnabled(); },
                                        [this](bool on) { scroll_.setReverseEnabled(on); }}));
    switchesError_ = new ErrorText;
    scrolling->addWidget(switchesError_);
    grid->addWidget(scrolling);

    tuning_ = new Card(14);
    tuning_->addWidget(new CardHeader(Texts::tr("Yumuşak kaydırma ayarı"), "slider.horizontal.3"));
    // The step slider runs from 20 to 200, and its readout starts from the manager's current step.
    step_ = new ValueSlider(Texts::tr("Adım"), "arrow.up.and.down", stepText(scroll_.step()),
                            {[this] { return scroll_.step(); }, [this](double v) { scroll_.setStep(v); }}, {20, 200},
                            nullptr);
    tuning_->addWidget(step_);
    // The glide slider runs from 0.6 to 0.95, the same range that smoothnessText maps onto 0 to
    // 100.
    smoothness_ = new ValueSlider(Texts::tr("Süzülme"), "wind", smoothnessText(scroll_.smoothness()),
                                  {[this] { return scroll_.smoothness(); },
                                   [this](double v) { scroll_.setSmoothness(v); }},
                                  {0.6, 0.95}, nullptr);
    tuning_->addWidget(smoothness_);
    tuningError_ = new ErrorText;
    tuning_->addWidget(tuningError_);
    grid->addWidget(tuning_);

    permission_ = new Card(14);
    permission_->addWidget(new CardHeader(Texts::tr("Erişilebilirlik izni gerekli"), "hand.raised.fill",
                                          SystemColor::orange));
    auto* open = new GlassButton(Texts::tr("Sistem Ayarlarını Aç"), QString(), GlassButton::Form::prominent);
    open->setTint(SystemColor::orange);
    connect(open, &QPushButton::clicked, this, [] { InputTap::openAccessibilitySettings(); });
    auto* row = new QHBoxLayout;
    row->addWidget(open);
    row->addStretch(1);
    permission_->addLayout(row);
    // The permission card is left out of cells_ because its place in the grid depends on the tap,
    // and sync() decides that on every change.
    grid_ = grid;
    cells_ = {scrolling, tuning_};

    auto* binding = new ViewSync(this, [this] { sync(); });
    binding->follow(&scroll_, &ScrollManager::changed).follow(&input_, &InputTap::changed);
    // This direct call sets the enabled state, readouts, errors and layout before any change
    // signal arrives.
    sync();
}

// The fraction is cut off rather than rounded, so 37.9 shows as 37.
QString MousePage::stepText(double step) { return Texts::tr("%1 px", int(std::trunc(step))); }

QString MousePage::smoothnessText(double smoothness)
{
    // The value is rescaled linearly and rounded: 0.6 gives 0, 0.95 gives 100, and 0.775 gives
    // 0.175 / 0.35 = 0.5, which is 50.
    return Texts::tr("%%1", int(std::lround((smoothness - 0.6) / 0.35 * 100)));
}

void MousePage::sync()
{
    // While the card is disabled the sliders keep their values, so turning smooth scrolling back
    // on brings back the same tuning.
    tuning_->setEnabled(scroll_.smoothEnabled());
    step_->setValueText(stepText(scroll_.step()));
    step_->refresh();
    smoothness_->setValueText(smoothnessText(scroll_.smoothness()));
    smoothness_->refresh();
    // A refusal shows in the card of the control that made it.
    switchesError_->setError(scroll_.settingsError({"scroll.smooth", "scroll.reverse"}));
    tuningError_->setError(scroll_.settingsError({"scroll.step", "scroll.smoothness"}));
    // The two setting cards are always shown. The permission card is shown only while the input
    // tap is not running.
    arrangeCells(grid_->gridLayout(), {{cells_[0], true}, {cells_[1], true}, {permission_, !input_.isRunning()}});
    // Every Switch under the page is repainted so that each one draws again after the change.
    for (auto* row : findChildren<Switch*>())
        row->update();
}
