/*
 * Builds the main window's kvm page and keeps it in step with the automation and display managers.
 * The constructor builds the widgets once, and a ViewSync then runs sync whenever either manager
 * emits changed, the palette changes or the selection moves. sync rebuilds the ProfileList's rows
 * from the stored profiles and refreshes the chip, the event row, the error and the new-profile
 * button. syncEditor then shows either a ProfileEditor for the selected profile or an empty-state
 * card beside the list. ProfileList paints every row itself, and a click or arrow key calls back
 * into select, which only records the id and schedules another sync.
 */
#include "automation/KVMPage.h"

#include "app/Texts.h"
#include "automation/AutomationManager.h"
#include "automation/ProfileEditor.h"
#include "design/Accessibility.h"
#include "design/Buttons.h"
#include "design/Card.h"
#include "design/Controls.h"
#include "design/Paint.h"
#include "design/Rows.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "design/ViewSync.h"
#include "display/DisplayManager.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// An invalid tint draws a header symbol in the secondary colour of the appearance shown.
const Tint kSecondaryTint = Tint::secondary();

constexpr qreal kListWidth = 240;
constexpr qreal kRowPadX = 8;
constexpr qreal kRowPadY = 6;
constexpr qreal kDot = 8;
constexpr qreal kRowSpacing = 8;

// Used both by rowHeight and paintRow, so the measured row fits the text that is painted.
QFont labelFont() { return design::bodyFont(); }

} // namespace

// ---------------------------------------------------------------- profile list

ProfileList::ProfileList(std::function<void(const QUuid&)> select, QWidget* parent)
    : DrawnList(parent), select_(std::move(select))
{
    // Described first: naming the widget makes its accessible interface.
    describeRows({QAccessible::ListItem, [this](int i) { return rows_[size_t(i)].label; },
                  [this](int i) { return rows_[size_t(i)].detail; },
                  [this](int i) { return rows_[size_t(i)].selected; }});
    setAccessibleName(Texts::tr("Profiller")); // the card's title
    followTheme(this);
}

// Returns at once on an identical list, so a sync that changes nothing neither drops a press in
// progress nor repeats an announcement. reselected holds the indices that are new or whose id or
// selected flag differ. For example, moving the choice from row 1 to row 3 of an unchanged
// five-row list gives {1, 3}, and both rows are announced. A resize, or a change touching more
// than two rows such as a reorder, announces nothing.
void ProfileList::setRows(std::vector<Row> rows)
{
    if (rows == rows_)
        return;
    const bool resized = rows.size() != rows_.size();
    std::vector<int> reselected;
    for (size_t i = 0; i < rows.size(); ++i)
        if (i >= rows_.size() || rows[i].id != rows_[i].id || rows[i].selected != rows_[i].selected)
            reselected.push_back(int(i));
    rows_ = std::move(rows);
    // A row index kept from before the change may now name another profile, so a release after it
    // must not activate anything.
    pressed_ = -1;
    rowsChanged(resized);
    if (!resized && reselected.size() <= 2) // the choice moved: said for the row it left and the one it reached
        for (int i : reselected)
            design::a11y::announceItemSelection(this, i);
}

int ProfileList::indexOf(const QUuid& id) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id)
            return int(i);
    return -1;
}

qreal ProfileList::rowHeight() const
{
    // Padding above and below, plus the label line, a 1-pixel gap and the callout line, rounded
    // up. With a label 17 high and a callout 15 high that is 12 + 17 + 1 + 15 = 45. paintRow uses
    // the same 1-pixel gap to centre the two lines.
    return std::ceil(kRowPadY * 2 + QFontMetricsF(labelFont()).height() + 1
                     + QFontMetricsF(design::calloutFont()).height());
}

QColor ProfileList::dotColor(int index) const
{
    // Green only for rows that sync marked live, meaning the profile is on and its monitor is
    // connected. Every other row gets a faint secondary grey.
    return rows_[size_t(index)].live ? systemColor(SystemColor::green, this) : withAlpha(secondaryColor(this), 0.35);
}

void ProfileList::paintRow(QPainter& p, int index, const QRectF& r)
{
    const Row& row = rows_[size_t(index)];
    if (row.selected) {
        QPainterPath shape;
        shape.addRoundedRect(r, 12, 12);
        p.fillPath(shape, primaryColor(this, 0.1));
    }
    // The ring is inset by 1 and drawn with radius 11, so it sits just inside the radius-12
    // selection fill.
    if (showsFocusOn(index)) {
        p.setPen(QPen(design::a11y::focusRingColor(this), design::a11y::kRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 11, 11);
    }

    const QFontMetricsF label(labelFont()), detail(design::calloutFont());
    const qreal textHeight = label.height() + 1 + detail.height();
    // Centres the two-line text block vertically within the row rectangle.
    const qreal top = r.top() + (r.height() - textHeight) / 2;
    const QRectF dot(r.left() + kRowPadX, r.center().y() - kDot / 2, kDot, kDot);
    p.setPen(Qt::NoPen);
    p.setBrush(dotColor(index));
    p.drawEllipse(dot);

    const qreal x = dot.right() + kRowSpacing;
    // Clamped at zero, so a row narrower than the dot and its padding never gets a text rectangle
    // of negative width.
    const qreal w = std::max<qreal>(0, r.right() - x - kRowPadX);
    p.setPen(primaryColor(this));
    design::drawLine(p, QRectF(x, top, w, label.height()), row.label, labelFont());
    p.setPen(secondaryColor(this));
    design::drawLine(p, QRectF(x, top + label.height() + 1, w, detail.height()), row.detail, design::calloutFont());
}

void ProfileList::activateRow(int index)
{
    // Guards against an index outside the rows and against an empty callback.
    if (index >= 0 && index < rowCount() && select_)
        select_(rows_[size_t(index)].id);
}

// Keyboard focus starts on the selected row, otherwise on the first row, and -1 means the list is
// empty.
int ProfileList::initialRow() const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].selected)
            return int(i);
    return rows_.empty() ? -1 : 0;
}

void ProfileList::mousePressEvent(QMouseEvent* e)
{
    // Only a left press records a row. Any other button clears the record.
    pressed_ = e->button() == Qt::LeftButton ? rowAt(e->position()) : -1;
}

void ProfileList::mouseReleaseEvent(QMouseEvent* e)
{
    // pressed_ is cleared whatever the outcome. A row is activated only when the left button goes
    // down and comes up on the same row, so dragging off the row cancels the click.
    const int pressed = std::exchange(pressed_, -1);
    if (e->button() == Qt::LeftButton && pressed >= 0 && rowAt(e->position()) == pressed)
        activateRow(pressed);
}

// ---------------------------------------------------------------- page

KVMPage::KVMPage(AutomationManager& automation, DisplayManager& display, AudioManager& audio, BatteryManager& battery,
                 QWidget* parent)
    : QWidget(parent), automation_(automation), display_(display), audio_(audio), battery_(battery)
{
    // The widgets must exist before the ViewSync can call sync. The direct call fills the page at
    // once instead of waiting for the first scheduled sync.
    build();
    binding_ = new ViewSync(this, [this] { sync(); });
    binding_->follow(&automation_, &AutomationManager::changed).follow(&display_, &DisplayManager::changed);
    sync();
}

KVMPage::~KVMPage() = default;

void KVMPage::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignTop);

    // Automation.
    auto* automationCard = new Card(14);
    // Hidden until sync finds an active profile.
    chip_ = new StatusChip(QString(), "link", SystemColor::green);
    chip_->hide();
    automationCard->addWidget(new CardHeader(Texts::tr("Otomasyon"), "bolt.horizontal", kSecondaryTint, chip_));
    switch_ = new SwitchRow(Texts::tr("Monitör bağlanınca profili uygula"),
                            Texts::tr("KVM bu Mac'e geçtiğinde, o monitöre bağlı ilk açık profil uygulanır."),
                            std::nullopt,
                            BoolBinding{[this] { return automation_.enabled(); },
                                        [this](bool on) { automation_.setEnabled(on); }});
    automationCard->addWidget(switch_);
    eventRow_ = new QWidget;
    auto* event = new QHBoxLayout(eventRow_);
    event->setContentsMargins(0, 0, 0, 0);
    event->setSpacing(6);
    event->addWidget(new SymbolView("clock", 12, SymbolWeight::regular), 0, Qt::AlignTop);
    eventText_ = new WrappingText(QString(), design::calloutFont(), TextLine::Tone::secondary);
    event->addWidget(eventText_, 1);
    automationCard->addWidget(eventRow_);
    error_ = new ErrorText;
    automationCard->addWidget(error_);
    column->addWidget(automationCard);

    // The list beside the editor.
    body_ = new QHBoxLayout;
    body_->setSpacing(12);
    body_->setAlignment(Qt::AlignTop);
    auto* list = new Card(10);
    list->setFixedWidth(int(kListWidth));
    list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    list->addWidget(new CardHeader(Texts::tr("Profiller"), "person.crop.rectangle.stack", kSecondaryTint));
    list_ = new ProfileList([this](const QUuid& id) { select(id); });
    list->addWidget(list_);
    add_ = new GlassButton(Texts::tr("Yeni profil"), "plus");
    add_->setToolTip(Texts::tr("Bağlı monitör için mevcut ayarlardan profil oluşturur"));
    // addProfile gives none when the store refuses the new list, and then the selection stays
    // where it was.
    connect(add_, &QPushButton::clicked, this, [this] {
        if (const auto p = automation_.addProfile())
            select(p->id);
    });
    list->addWidget(add_);
    body_->addWidget(list, 0, Qt::AlignTop);
    column->addLayout(body_);
    column->addStretch(1); // a taller page leaves the room below the cards
}

std::optional<KVMProfile> KVMPage::selected() const
{
    // Returns a copy of the profile. When selection_ is unset, or names a profile that has since
    // been removed, the first profile is used, so deleting the selected profile moves the editor
    // to the first one.
    const auto& list = automation_.profiles();
    if (list.empty())
        return std::nullopt;
    if (selection_)
        for (const KVMProfile& p : list)
            if (p.id == *selection_)
                return p;
    return list.front();
}

void KVMPage::select(const QUuid& id)
{
    // Records the id only. The list and the editor change on the next sync.
    selection_ = id;
    binding_->schedule();
}

std::optional<ProfileList::Row> KVMPage::row(const QUuid& id) const
{
    const int i = list_->indexOf(id);
    return i >= 0 ? std::optional(list_->rows()[size_t(i)]) : std::nullopt;
}

int KVMPage::rowCount() const { return int(list_->rows().size()); }

void KVMPage::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // binding_ is null until the constructor has created it, so a palette change during build
    // schedules nothing.
    if (e->type() == QEvent::PaletteChange && binding_)
        binding_->schedule(); // the chip's green follows the appearance
}

void KVMPage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Each visit starts with no profile chosen, as a page made for it would.
    if (selection_ && !e->spontaneous()) {
        selection_.reset();
        binding_->schedule();
        binding_->flush();
    }
}

// A fixed preferred width, with the height taken from the layout.
QSize KVMPage::sizeHint() const { return {860, QWidget::sizeHint().height()}; }

void KVMPage::sync()
{
    const auto active = automation_.activeProfile();
    chip_->setVisible(active.has_value());
    chip_->setTint(SystemColor::green);
    if (active)
        chip_->setText(Texts::tr("Etkin: %1", KVMProfile::cutName(active->label())));
    // Redraws the switch from its binding, since the enabled state may have been changed
    // elsewhere.
    switch_->toggle()->update();
    const auto& event = automation_.lastEvent();
    eventRow_->setVisible(event.has_value());
    eventText_->setText(event.value_or(QString()));
    error_->setError(automation_.settingsError());

    const auto chosen = selected();
    const auto& profiles = automation_.profiles();
    std::vector<ProfileList::Row> rows;
    rows.reserve(profiles.size());
    for (const KVMProfile& p : profiles) {
        ProfileList::Row row;
        row.id = p.id;
        // Cut here too: a profile need not have come through a load or the editor.
        row.label = KVMProfile::cutName(p.label());
        const QString monitor = KVMProfile::cutName(p.displayName);
        row.detail = p.enabled ? monitor : Texts::tr("Kapalı · %1", monitor);
        // live drives the green dot: the profile must be on and its monitor connected.
        row.live = p.enabled && automation_.isConnected(p);
        row.selected = chosen && chosen->id == p.id;
        rows.push_back(std::move(row));
    }
    // With no profiles the list is hidden and only the header and the new-profile button remain.
    list_->setVisible(!rows.empty());
    list_->setRows(std::move(rows));

    const auto display = display_.selected();
    // A new profile is built from the selected monitor, so the button is enabled only when one is
    // selected and it is not the built-in display.
    add_->setEnabled(display && !display->isBuiltin);
    syncEditor();
}

void KVMPage::syncEditor()
{
    const auto chosen = selected();
    // The editor stays while its profile stays selected: typing in it must keep its focus.
    if (editor_ && chosen && editor_->id() == chosen->id)
        return;
    // Any other case, such as a different profile chosen or no profile left, retires the old
    // editor. A new editor then gets its own copy of the chosen profile.
    if (editor_) {
        retireWidget(editor_);
        editor_ = nullptr;
    }
    if (chosen) {
        // The empty-state card is made once and kept while there are no profiles. It is retired as
        // soon as a profile exists.
        if (empty_) {
            retireWidget(empty_);
            empty_ = nullptr;
        }
        editor_ = new ProfileEditor(*chosen, automation_, display_, audio_, battery_);
        body_->addWidget(editor_, 1);
    } else if (!empty_) {
        empty_ = new Card(14);
        empty_->addWidget(new WrappingText(Texts::tr("Henüz profil yok. Monitörü istediğiniz gibi ayarlayıp “Yeni "
                                                     "profil” ile mevcut ayarlardan bir profil oluşturun."),
                                           design::bodyFont(), TextLine::Tone::secondary));
        body_->addWidget(empty_, 1, Qt::AlignTop);
    }
}
