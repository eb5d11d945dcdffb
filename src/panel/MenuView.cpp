/*
 * Builds the menu-bar panel's widgets and keeps them in step with the managers it is handed. The
 * constructor stacks the header, permission card, sliders, a two-column tile grid and the error
 * text in a content widget of fixed width, held by a scroll area whose own bars are off. A
 * separate bar laid over the right edge mirrors the area's inner bar in both directions. sync()
 * reads the expanded section from the preferences and swaps the single detail card to match. After
 * each layout request, measure() sizes the content, and applyHeight() clamps the panel to the
 * smallest of content height, height budget and screen height.
 */
#include "panel/MenuView.h"

#include "app/Hub.h"
#include "app/InputTap.h"
#include "app/Notifications.h"
#include "app/ScrollManager.h"
#include "app/Prefs.h"
#include "app/Texts.h"
#include "app/Updater.h"
#include "audio/AppAudioManager.h"
#include "audio/AudioManager.h"
#include "automation/AutomationManager.h"
#include "battery/BatteryManager.h"
#include "design/Accessibility.h"
#include "design/Controls.h"
#include "design/Theme.h"
#include "design/ViewSync.h"
#include "display/DisplayManager.h"
#include "panel/HoverHint.h"
#include "panel/PanelDetails.h"
#include "panel/PanelSliders.h"
#include "panel/PanelTiles.h"
#include "platform/DisplayServices.h"
#include "platform/Windowing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QMetaObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

// This is the text stored under kSectionKey for each section. The final return is reached only for
// a value outside the three cases, and its empty string reads back as no section.
QString MenuView::rawValue(Section section)
{
    switch (section) {
    case Section::display:
        return "display";
    case Section::audio:
        return "audio";
    case Section::battery:
        return "battery";
    }
    return {};
}

// Each section's raw value is compared in turn. The empty string that toggle() stores to collapse
// a section therefore matches none and gives nullopt.
std::optional<MenuView::Section> MenuView::sectionFrom(const QString& raw)
{
    for (Section s : {Section::display, Section::audio, Section::battery})
        if (raw == rawValue(s))
            return s;
    return std::nullopt;
}

namespace {
// The screen under the pointer, else the main screen.
std::optional<platform::screens::Screen> pointerScreen()
{
    namespace screens = platform::screens;
    // The first screen whose frame holds the pointer wins. If the main screen is also absent, the
    // callers fall back to 784.
    const QPointF mouse = screens::mouseLocation();
    for (const screens::Screen& s : screens::screens())
        if (screens::mouseInRect(mouse, s.frame))
            return s;
    return screens::mainScreen();
}
} // namespace

double MenuView::availableHeight()
{
    const auto screen = pointerScreen();
    if (!screen)
        return 784;
    // For example, a visible height of 900 gives 884. A visible height of 300 gives the floor of
    // 320, which applyHeight then caps at the screen's 300.
    return std::max(platform::windowing::visibleFrame(*screen).height() - 16, 320.0);
}

double MenuView::screenHeight()
{
    const auto screen = pointerScreen();
    return screen ? platform::windowing::visibleFrame(*screen).height() : 784;
}

MenuView::MenuView(DisplayManager& display, AudioManager& audio, AppAudioManager& appAudio, ScrollManager& scroll,
                   BatteryManager& battery, InputTap& input, AutomationManager& automation, QWidget* parent)
    : QWidget(parent),
      display_(display),
      audio_(audio),
      appAudio_(appAudio),
      scroll_(scroll),
      battery_(battery),
      input_(input),
      automation_(automation),
      maxHeight_(availableHeight()),
      screenHeight_(screenHeight())
{
    // The panel is a window to a screen reader, under the menu-bar item's label.
    design::a11y::describe(this, {.role = QAccessible::Window});
    setAccessibleName(Texts::tr("Quendrel"));
    // Opaque: where the desktop has no compositor a translucent window shows black.
    setAutoFillBackground(true);
    // These are defaults. The owner may overwrite them after construction through actions() and
    // openWindow, as MenuBarLabel does for blackout and openWindow.
    actions_.blackout = [] { Hub::shared().oled.activate(); };
    actions_.sleep = [] { sleepNow(); };
    actions_.openPage = [this](Router::Page page) { openPage(page); };
    actions_.checkForUpdates = [] { Updater::shared().checkForUpdates(); };
    actions_.quit = [] { QCoreApplication::quit(); }; // the will-terminate step runs on the way out
    openWindow = [](const QString& id) {
        if (id == "main")
            Notifications::shared().post(Notifications::kOpenMainWindow);
    };

    // The area's own bars stay off because bar_ is laid over it instead. The area and its viewport
    // paint nothing, so the panel's fill shows through.
    area_ = new QScrollArea(this);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setFocusPolicy(Qt::NoFocus); // Tab goes straight to the panel's controls
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable: the content keeps exactly the size measure() gives it.
    area_->setWidgetResizable(false);
    area_->viewport()->setAutoFillBackground(false);
    area_->setAutoFillBackground(false);

    content_ = new QWidget;
    content_->setFixedWidth(kWidth);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(10);
    stack->setSizeConstraint(QLayout::SetMinAndMaxSize);

    // The header's buttons reach this view's actions at the time of the click.
    QuickActions relay;
    // Each relay reads actions_ when it runs and not when it is built. Actions replaced after
    // construction therefore take effect, and an emptied action does nothing.
    relay.blackout = [this] {
        if (actions_.blackout)
            actions_.blackout();
    };
    relay.sleep = [this] {
        if (actions_.sleep)
            actions_.sleep();
    };
    relay.openPage = [this](Router::Page page) {
        if (actions_.openPage)
            actions_.openPage(page);
    };
    relay.checkForUpdates = [this] {
        if (actions_.checkForUpdates)
            actions_.checkForUpdates();
    };
    relay.quit = [this] {
        if (actions_.quit)
            actions_.quit();
    };
    header_ = new PanelHeader(relay, content_, content_);
    stack->addWidget(header_);
    permission_ = new PermissionCard(content_);
    stack->addWidget(permission_);
    sliders_ = new PanelSliders(display_, audio_, content_);
    stack->addWidget(sliders_);

    auto* tiles = new QWidget(content_);
    auto* grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The tiles start active according to the stored section, read once here. Later changes arrive
    // through sync().
    const auto section = expandedSection();
    displayTile_ = new DisplayTile(display_, section == Section::display, [this] { toggle(Section::display); }, tiles);
    outputTile_ = new OutputTile(audio_, section == Section::audio, [this] { toggle(Section::audio); }, tiles);
    batteryTile_ = new BatteryTile(battery_, section == Section::battery, [this] { toggle(Section::battery); }, tiles);
    // The KVM tile has no detail card; its action opens the KVM page.
    kvmTile_ = new KVMTile(automation_, display_, [this] { openPage(Router::Page::kvm); }, tiles);
    // The same tile class serves both switches: false builds the smooth-scrolling tile and true
    // builds the reverse one.
    smoothTile_ = new ScrollTile(scroll_, false, tiles);
    reverseTile_ = new ScrollTile(scroll_, true, tiles);
    grid->addWidget(displayTile_, 0, 0);
    grid->addWidget(outputTile_, 0, 1);
    grid->addWidget(batteryTile_, 1, 0); // keeps its cell without a battery
    grid->addWidget(kvmTile_, 1, 1);
    grid->addWidget(smoothTile_, 2, 0);
    grid->addWidget(reverseTile_, 2, 1);
    stack->addWidget(tiles);
    error_ = new ErrorText(content_);
    stack->addWidget(error_);

    // The hint layer is a child of the content, made after the other children so it lies above
    // them. sync() raises it again after adding a card.
    hints_ = new HoverHintLayer(HoverHintModel::shared(), content_);
    // The filter on the content turns its layout requests into measure() and its resizes into the
    // hint layer's geometry.
    content_->installEventFilter(this);
    area_->setWidget(content_);
    // The panel's own fill shows through: setWidget turned this one on, and it painted the whole
    // panel a second time in every frame.
    content_->setAutoFillBackground(false);

    // bar_ is a child of the panel, not of the area. The first two connections copy the inner
    // bar's range and value to bar_, and the third sends a drag back. A QScrollBar emits
    // valueChanged only when its value actually changes, so the round trip stops after one pass.
    bar_ = new QScrollBar(Qt::Vertical, this);
    QScrollBar* inner = area_->verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, bar_, &QScrollBar::setRange);
    connect(inner, &QScrollBar::valueChanged, bar_, &QScrollBar::setValue);
    connect(bar_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    bar_->setStyleSheet("QScrollBar:vertical { background: transparent; width: 7px; margin: 4px 1px 4px 0; }"
                        "QScrollBar::handle:vertical { background: rgba(128,128,128,150); border-radius: 3px;"
                        " min-height: 24px; }"
                        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");

    KVMAccentRoot::install(this);
    followTheme(this);

    // The ViewSync calls sync() when the input tap or the scroll manager changes. toggle() also
    // uses it through schedule(). The direct call builds the stored section's card before the
    // first measure.
    sync_ = new ViewSync(this, [this] { sync(); });
    sync_->follow(&input_, &InputTap::changed).follow(&scroll_, &ScrollManager::changed);
    sync();

    // The observer holds a QPointer, so a call after the view is gone does nothing. The destructor
    // also removes it.
    screenObserver_ = platform::screens::addParametersObserver([self = QPointer<MenuView>(this)] {
        if (self)
            self->setMaxHeight(availableHeight());
    });
    // measure() runs after sync(), so the first height includes any expanded card.
    measure();
}

MenuView::~MenuView() { platform::screens::removeParametersObserver(screenObserver_); }

QString MenuView::panelSection() const
{
    // A missing or non-string value reads as no section.
    const QVariant section = Prefs::d().object(kSectionKey);
    return section.typeId() == QMetaType::QString ? section.toString() : QString();
}

void MenuView::toggle(Section section)
{
    // Collapsing writes an empty string, and expanding writes the section's name, which also
    // closes whichever card was open before. Any error from writes_ appears through sync().
    const bool expanded = expandedSection() == section;
    writes_.set(kSectionKey, expanded ? QString() : rawValue(section));
    sync_->schedule();
}

void MenuView::openPage(Router::Page page)
{
    Router::shared().setPage(page);
    // openWindow may have been emptied by the owner; the page is set and the application activated
    // either way.
    if (openWindow)
        openWindow("main");
    platform::windowing::activateSelf();
}

// For example, with content of 900, a budget of 884 and a screen of 900, the smaller bound is 884
// and the bar shows.
bool MenuView::showsScrollBar() const { return std::min(maxHeight_, screenHeight_) < contentHeight_; }

void MenuView::sync()
{
    permission_->setVisible(!input_.isRunning());
    // A refused section write takes precedence over the scroll manager's settings error.
    error_->setError(writes_.error() ? writes_.error() : scroll_.settingsError());
    const auto section = expandedSection();
    displayTile_->setActive(section == Section::display);
    outputTile_->setActive(section == Section::audio);
    batteryTile_->setActive(section == Section::battery);
    // shownSection_ still holds the previous section here, because it is updated only below.
    // Announcements happen only while visible; switching from display to audio announces both of
    // those tiles.
    if (section != shownSection_ && isVisible()) {
        // The tiles that opened or closed their card say so to assistive technology; a panel
        // still being made opens with its card, which nobody toggled.
        QAccessible::State changed;
        changed.expanded = true;
        for (auto [tile, of] : {std::pair<QWidget*, Section>{displayTile_, Section::display},
                                {outputTile_, Section::audio}, {batteryTile_, Section::battery}})
            if ((section == of) != (shownSection_ == of))
                design::a11y::announceState(tile, changed);
    }
    // The second condition rebuilds a card when a section is set but detail_ is null. Because
    // detail_ is a QPointer, a card deleted elsewhere also reads as null.
    if (section != shownSection_ || (section && !detail_)) {
        if (detail_)
            retireWidget(detail_);
        detail_ = nullptr;
        shownSection_ = section;
        auto* stack = static_cast<QVBoxLayout*>(content_->layout());
        if (section == Section::display)
            detail_ = new DisplayDetail(display_, Router::shared(), [this] { openPage(Router::Page::display); }, content_);
        else if (section == Section::audio)
            detail_ = new AudioDetail(audio_, appAudio_, [this] { openPage(Router::Page::audio); }, content_);
        else if (section == Section::battery)
            detail_ = new BatteryDetail(battery_, content_);
        if (detail_)
            stack->addWidget(detail_);
    }
    // This keeps the hints above a newly added card.
    hints_->raise();
}

void MenuView::measure()
{
    // The layout brought up to date first, so its bounds on the content are for what shows now,
    // then one resize to the height the content needs: sizing it to its hint first and then to
    // its height for the width would move everything laid out twice, and repaint it, for nothing.
    QLayout* layout = content_->layout();
    layout->activate();
    const int forWidth = layout->totalHeightForWidth(kWidth);
    // A non-positive answer from the layout falls back to the content's size hint.
    const double height = forWidth > 0 ? forWidth : content_->sizeHint().height();
    content_->resize(kWidth, int(height));
    contentHeight_ = height;
    applyHeight();
}

void MenuView::setMaxHeight(double height)
{
    maxHeight_ = height;
    screenHeight_ = screenHeight();
    applyHeight();
}

void MenuView::applyHeight()
{
    // The budget keeps 320 points on a short screen, but the panel never outgrows the screen.
    const int h = int(std::min({contentHeight_, maxHeight_, std::max(screenHeight_, 1.0)}));
    setFixedSize(kWidth, h);
    area_->setGeometry(0, 0, kWidth, h);
    bar_->setVisible(showsScrollBar());
    bar_->setGeometry(kWidth - 8, 0, 8, h);
    // The bar stays above the area after the area is moved.
    bar_->raise();
}

void MenuView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The budget is read again because the pointer may now be on another screen.
    setMaxHeight(availableHeight());
    QPointer<MenuView> self(this);
    // The reload is queued so the show completes first. The QPointer skips it if the panel was
    // deleted in between, as MenuBarLabel's hide handler does with deleteLater.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->display_.reload();
            self->audio_.refresh();
            self->battery_.refresh();
            self->appAudio_.refresh();
        },
        Qt::QueuedConnection);
}

void MenuView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The area always fills the panel, including sizes set from outside applyHeight.
    area_->setGeometry(rect());
}

bool MenuView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_) {
        // measure() is queued so it runs after the layout has handled the request itself and the
        // content's hint is current.
        if (event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, [this] { measure(); }, Qt::QueuedConnection);
        else if (event->type() == QEvent::Resize)
            hints_->setGeometry(content_->rect());
    }
    // Events are passed on, so the content still receives them.
    return QWidget::eventFilter(watched, event);
}

