/*
 * Resolves every colour the surfaces paint with: fixed light and dark tables for the named system
 * colours, the accent and glass style read from the settings store at each call, and label colours
 * derived from a widget's palette when it paints. Theme is one process-wide signal source; setting
 * writes, system appearance changes and outside writers all emit changed, which KVMAccentRoot
 * turns into a new palette on its root and followTheme into a repaint. kvmAccent finds the chosen
 * accent by walking up from a widget to a registered root, so only widgets under an installed root
 * see it.
 */
#include "design/Theme.h"

#include "app/Prefs.h"
#include "app/SettingWrites.h"
#include "app/Texts.h"
#include "platform/Appearance.h"

#include <QEvent>
#include <QSet>
#include <QWidget>

// Each case gives the dark variant when dark is true, else the light one; the last return covers
// only an out-of-range enum value.
QColor systemColor(SystemColor color, bool dark)
{
    switch (color) {
    case SystemColor::blue: return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case SystemColor::purple: return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    case SystemColor::pink: return dark ? QColor(255, 55, 95) : QColor(255, 45, 85);
    case SystemColor::red: return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case SystemColor::orange: return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case SystemColor::yellow: return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    case SystemColor::green: return dark ? QColor(50, 215, 75) : QColor(40, 205, 65);
    case SystemColor::gray: return dark ? QColor(152, 152, 157) : QColor(142, 142, 147);
    }
    return {};
}

// ---- AccentChoice

const std::array<AccentChoice, 9>& AccentChoice::allCases()
{
    // This order is the order fromRawValue searches; the raw strings must stay distinct for
    // rawValue and fromRawValue to round-trip.
    static const std::array<AccentChoice, 9> all{system, blue, purple, pink, red, orange, yellow, green, graphite};
    return all;
}

QString AccentChoice::rawValue() const
{
    switch (value_) {
    case system: return "system";
    case blue: return "blue";
    case purple: return "purple";
    case pink: return "pink";
    case red: return "red";
    case orange: return "orange";
    case yellow: return "yellow";
    case green: return "green";
    case graphite: return "graphite";
    }
    return "system";
}

std::optional<AccentChoice> AccentChoice::fromRawValue(const QString& raw)
{
    // Exact, case-sensitive match, so "Blue" gives nullopt and current() then falls back to
    // system.
    for (AccentChoice c : allCases())
        if (c.rawValue() == raw)
            return c;
    return std::nullopt;
}

AccentChoice AccentChoice::current()
{
    // No cache: a change in the store shows at the next read even if changed was never emitted.
    return fromRawValue(Prefs::d().object(Theme::kAccentKey).toString()).value_or(system);
}

QString AccentChoice::title() const
{
    switch (value_) {
    case system: return Texts::tr("Sistem");
    case blue: return Texts::tr("Mavi");
    case purple: return Texts::tr("Mor");
    case pink: return Texts::tr("Pembe");
    case red: return Texts::tr("Kırmızı");
    case orange: return Texts::tr("Turuncu");
    case yellow: return Texts::tr("Sarı");
    case green: return Texts::tr("Yeşil");
    case graphite: return Texts::tr("Grafit");
    }
    return {};
}

QColor AccentChoice::nsColor(bool dark) const
{
    switch (value_) {
    // system defers to the accent the platform stores and follows the system settings; graphite
    // uses SystemColor::gray, a different grey from the pair controlAccentColor returns for -1.
    case system: return Theme::controlAccentColor(dark);
    case blue: return systemColor(SystemColor::blue, dark);
    case purple: return systemColor(SystemColor::purple, dark);
    case pink: return systemColor(SystemColor::pink, dark);
    case red: return systemColor(SystemColor::red, dark);
    case orange: return systemColor(SystemColor::orange, dark);
    case yellow: return systemColor(SystemColor::yellow, dark);
    case green: return systemColor(SystemColor::green, dark);
    case graphite: return systemColor(SystemColor::gray, dark);
    }
    return {};
}

// ---- GlassStyle

const std::array<GlassStyle, 3>& GlassStyle::allCases()
{
    static const std::array<GlassStyle, 3> all{clear, regular, solid};
    return all;
}

QString GlassStyle::rawValue() const
{
    switch (value_) {
    case clear: return "clear";
    case regular: return "regular";
    case solid: return "solid";
    }
    return "clear";
}

std::optional<GlassStyle> GlassStyle::fromRawValue(const QString& raw)
{
    for (GlassStyle s : allCases())
        if (s.rawValue() == raw)
            return s;
    return std::nullopt;
}

GlassStyle GlassStyle::current()
{
    return fromRawValue(Prefs::d().object(Theme::kGlassStyleKey).toString()).value_or(clear);
}

// ---- Theme

Theme& Theme::shared()
{
    // Built once on the first call and never deleted, so connections to changed stay valid and the
    // pointer captured by the observer never dangles.
    static Theme* theme = [] {
        auto* t = new Theme; // lives as long as the process, like the surfaces
        // The system's appearance or accent changed in its settings: every surface follows it.
        platform::appearance::observe(t, [t] { t->notifyChanged(); });
        return t;
    }();
    return *theme;
}

namespace {
SettingWrites& uiWrites()
{
    // One SettingWrites serves every UI setting write, so settingsError can report the last
    // refusal made through setSetting.
    static SettingWrites writes;
    return writes;
}
} // namespace

bool Theme::setSetting(const QString& key, const QVariant& value)
{
    const bool stored = uiWrites().set(key, value);
    shared().notifyChanged(); // a refusal too: the control shows the stored value again
    return stored;
}

std::optional<QString> Theme::settingsError(std::initializer_list<const char*> keys)
{
    return uiWrites().errorFor(keys);
}

// An absent key reads as false.
bool Theme::glassAccentTint() { return Prefs::boolValue(kGlassAccentTintKey, false); }

QColor Theme::controlAccentColor(bool dark)
{
    // The system stores its accent as a small integer in the global domain.
    const QVariant v = Prefs::d().globalObject("AppleAccentColor");
    if (!v.isValid())
        return systemColor(SystemColor::blue, dark);
    // Any integer not listed falls to blue; -1 gets its own grey pair, distinct from
    // SystemColor::gray.
    switch (v.toInt()) {
    case -1: return dark ? QColor(140, 140, 145) : QColor(128, 128, 133); // the graphite accent
    case 0: return systemColor(SystemColor::red, dark);
    case 1: return systemColor(SystemColor::orange, dark);
    case 2: return systemColor(SystemColor::yellow, dark);
    case 3: return systemColor(SystemColor::green, dark);
    case 5: return systemColor(SystemColor::purple, dark);
    case 6: return systemColor(SystemColor::pink, dark);
    default: return systemColor(SystemColor::blue, dark);
    }
}

bool Theme::systemIsDark() { return Prefs::d().object(QStringLiteral("AppleInterfaceStyle")).toString() == "Dark"; }

QPalette Theme::appearancePalette(bool dark)
{
    return platform::appearance::windowPalette(dark, controlAccentColor(dark));
}

// ---- colours of a widget

bool isDark(const QWidget* widget)
{
    // A null widget uses a default-constructed QPalette. Lightness below 128 on the 0–255 scale
    // counts as dark: a window of (30,30,30) is dark, one of (236,236,236) is light.
    const QPalette p = widget ? widget->palette() : QPalette();
    return p.color(QPalette::Window).lightness() < 128;
}

QColor withAlpha(QColor color, qreal opacity)
{
    // Multiplies rather than replaces: alpha 0.5 at opacity 0.5 ends at 0.25, and the clamp keeps
    // an opacity above 1 from going past full alpha.
    color.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return color;
}

QColor over(const QColor& top, const QColor& bottom)
{
    // Source-over blending with an opaque result: a top of (1,0,0) at alpha 0.25 over white gives
    // (1, 0.75, 0.75).
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

QColor primaryColor(const QWidget* widget, qreal opacity)
{
    // Without a widget the text is black; because the opacity goes through withAlpha, a palette
    // text colour that already has some alpha is dimmed further.
    const QColor text = widget ? widget->palette().color(QPalette::WindowText) : QColor(Qt::black);
    return withAlpha(text, opacity);
}

QColor secondaryColor(const QWidget* widget)
{
    // The platform's secondary label: the primary colour at half strength.
    return primaryColor(widget, isDark(widget) ? 0.55 : 0.5);
}

QColor tertiaryColor(const QWidget* widget) { return primaryColor(widget, isDark(widget) ? 0.25 : 0.26); }

QColor separatorColor(const QWidget* widget) { return primaryColor(widget, 0.1); }

QColor plainBackground(const QWidget* widget)
{
    // A translucent or unpainted top-level window shows what lies behind it, so no single colour
    // describes it and the result is an invalid QColor.
    if (widget->isWindow()
        && (widget->testAttribute(Qt::WA_TranslucentBackground) || widget->testAttribute(Qt::WA_NoSystemBackground)))
        return {};
    const QBrush brush = widget->palette().brush(widget->backgroundRole());
    // Gradients, textures and any alpha below 255 also give an invalid colour, since no one opaque
    // colour stands for them.
    if (brush.style() != Qt::SolidPattern || brush.color().alpha() != 255)
        return {};
    return brush.color();
}

QColor systemColor(SystemColor color, const QWidget* widget) { return systemColor(color, isDark(widget)); }

namespace {
// The widgets an accent root was installed on, the main thread's: asked by every paint that
// resolves the accent, for every widget up to its window.
QSet<const QWidget*>& accentRoots()
{
    static QSet<const QWidget*> roots;
    return roots;
}
} // namespace

QColor kvmAccent(const QWidget* widget)
{
    const QSet<const QWidget*>& roots = accentRoots();
    // Walks up from the widget itself through its parents. At the first registered root, the
    // stored ui.accent is used, evaluated in the painted widget's own appearance rather than the
    // root's.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (roots.contains(w))
            return AccentChoice::fromRawValue(Prefs::d().object(Theme::kAccentKey).toString())
                .value_or(AccentChoice::system)
                .nsColor(isDark(widget));
    }
    return Theme::controlAccentColor(isDark(widget)); // the platform accent
}

// ---- Tint

Tint Tint::primary(qreal opacity)
{
    Tint t(Role::primary);
    t.opacity_ = opacity;
    return t;
}

Tint Tint::fixed(const QColor& color)
{
    Tint t(Role::fixed);
    t.fixed_ = color;
    return t;
}

std::optional<SystemColor> Tint::systemColor() const
{
    if (role_ == Role::system)
        return system_;
    return std::nullopt;
}

QColor Tint::resolve(const QWidget* widget) const
{
    switch (role_) {
    case Role::none: return {};
    case Role::primary: return primaryColor(widget, opacity_);
    case Role::secondary: return secondaryColor(widget);
    case Role::tertiary: return tertiaryColor(widget);
    case Role::accent: return kvmAccent(widget);
    // The global qualifier reaches the free function, which the member systemColor() would
    // otherwise hide.
    case Role::system: return ::systemColor(system_, isDark(widget));
    case Role::fixed: return fixed_;
    }
    return {};
}

// ---- KVMAccentRoot

KVMAccentRoot* KVMAccentRoot::install(QWidget* root)
{
    // Installing twice on the same root returns the existing direct child, so the root is never
    // registered twice and never gets a second filter.
    if (auto* existing = root->findChild<KVMAccentRoot*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new KVMAccentRoot(root);
}

// Parented to root, so it is deleted with the widget, and the destructor then removes root_ from
// accentRoots.
KVMAccentRoot::KVMAccentRoot(QWidget* root) : QObject(root), root_(root)
{
    accentRoots().insert(root_);
    // A palette set on the root before install forces that appearance; otherwise dark_ stays empty
    // and the system's appearance is followed.
    if (root_->testAttribute(Qt::WA_SetPalette))
        dark_ = isDark(root_);
    root_->installEventFilter(this);
    // The theme's signal also carries a change of the system's accent.
    connect(&Theme::shared(), &Theme::changed, this, &KVMAccentRoot::apply);
    // This first apply replaces the root's palette at once, with the accent as its highlight.
    apply();
}

KVMAccentRoot::~KVMAccentRoot() { accentRoots().remove(root_); }

bool KVMAccentRoot::eventFilter(QObject* watched, QEvent* e)
{
    // applying_ marks the PaletteChange that apply's own setPalette sends, so it is not taken as
    // an outside forcing; any other palette set on root pins dark_ to that palette's lightness.
    if (watched == root_ && e->type() == QEvent::PaletteChange && !applying_) {
        dark_ = isDark(root_);
        apply();
    }
    return false;
}

QColor KVMAccentRoot::accent() const { return kvmAccent(root_); }

void KVMAccentRoot::setDark(std::optional<bool> dark)
{
    dark_ = dark;
    apply();
}

bool KVMAccentRoot::dark() const { return dark_.value_or(Theme::systemIsDark()); }

void KVMAccentRoot::apply()
{
    // Appearance and accent together, so neither can undo the other.
    QPalette p = Theme::appearancePalette(dark());
    // The accent comes from the stored setting, so every root shows the same chosen accent, in
    // that root's appearance.
    const QColor a = AccentChoice::current().nsColor(dark());
    for (auto group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::Highlight, a);
    applying_ = true;
    root_->setPalette(p);
    applying_ = false;
    root_->update();
}

namespace {
class ParentAppearance : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Taken on every show and on reparenting, so a reused menu picks up its current parent's
        // palette.
        if (e->type() == QEvent::Show || e->type() == QEvent::ParentChange)
            take(static_cast<QWidget*>(watched));
        return false;
    }

public:
    static void take(QWidget* popup)
    {
        QWidget* parent = popup->parentWidget();
        if (!parent)
            return;
        // Every role as set, not as inherited: a window does not inherit from its parent.
        QPalette p = parent->palette();
        // A menu's unavailable entries read as unavailable: the window's palette gives its
        // disabled text the full text colour, which its own controls dim themselves.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            QColor dimmed = p.color(QPalette::Active, role);
            // For example, opaque white text becomes white at alpha 0.3 in the disabled group.
            dimmed.setAlphaF(dimmed.alphaF() * 0.3);
            p.setColor(QPalette::Disabled, role, dimmed);
        }
        p.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent); // no etched copy under it
        // A resolve mask with every bit set marks each role as set on the popup itself, so none is
        // filled in from the application palette.
        p.setResolveMask(~QPalette::ResolveMask(0));
        popup->setPalette(p);
    }
};
} // namespace

void followParentAppearance(QWidget* popup)
{
    // The filter is a child of the popup and is deleted with it; the first take happens now,
    // before any show.
    popup->installEventFilter(new ParentAppearance(popup));
    ParentAppearance::take(popup);
}

void followTheme(QWidget* widget)
{
    // Using the widget as the context object disconnects the lambda when the widget is destroyed.
    QObject::connect(&Theme::shared(), &Theme::changed, widget, [widget] { widget->update(); });
}
