#include "panel/MenuBarLabel.h"

#include "app/Hub.h"
#include "app/Notifications.h"
#include "app/Texts.h"
#include "design/BrandMark.h"
#include "design/Theme.h"
#include "panel/MenuView.h"
#include "platform/Windowing.h"
#include "window/MainView.h"
#include "window/Router.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>
#include <QHideEvent>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// The popup the panel drops down in, as large as the panel. Making a window anew at each
// opening made the window system's window and its backing store anew too, which the first
// frame waited for.
class PanelWindow : public QWidget {
public:
    // `onIcon` says whether a point of the screen lies on the menu-bar icon.
    PanelWindow(std::function<void()> hidden, std::function<bool(QPoint)> onIcon)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
          hidden_(std::move(hidden)), onIcon_(std::move(onIcon))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize); // the panel's own size
        // The press that closes the panel is handed on below, always: Qt's own replay needs an
        // active window, which the application often has none of while the panel is open.
        setAttribute(Qt::WA_NoMouseReplay);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        const bool outside = !rect().contains(e->position().toPoint());
        QWidget::mousePressEvent(e); // a press outside closes the popup
        // A press on the icon only closes the panel: handed on, the icon would open it again.
        if (outside && !isVisible() && !onIcon_(e->globalPosition().toPoint()))
            handOn(*e);
    }

    void hideEvent(QHideEvent* e) override
    {
        QWidget::hideEvent(e);
        if (!e->spontaneous())
            hidden_();
    }

private:
    // The press that closed the panel also reaches the window of the application it landed on,
    // as a menu of the platform lets it: one click closes the panel and acts there.
    static void handOn(const QMouseEvent& e)
    {
        QWidget* target = QApplication::widgetAt(e.globalPosition().toPoint());
        if (!target || !target->isEnabled())
            return;
        QWidget* top = target->window();
        // A modal window takes the press only on itself, as it blocks every other window.
        if (const QWidget* modal = QApplication::activeModalWidget(); modal && modal->window() != top)
            return;
        QWindow* handle = top->windowHandle();
        if (!handle)
            return;
        if (!top->isActiveWindow()) {
            top->activateWindow();
            top->raise();
        }
        const QPointF local = handle->mapFromGlobal(e.globalPosition());
        QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseButtonPress, local, local, e.globalPosition(),
                                                            e.button(), e.buttons(), e.modifiers(),
                                                            e.pointingDevice()));
    }

    std::function<void()> hidden_;
    std::function<bool(QPoint)> onIcon_;
};

} // namespace

MenuBarLabel::MenuBarLabel(Hub& hub, QObject* parent) : QObject(parent), hub_(hub)
{
    connect(&Notifications::shared(), &Notifications::posted, this, [this](const QString& name) {
        if (name == QLatin1String(Notifications::kOpenMainWindow))
            MainWindow::open(Router::shared(), hub_);
    });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(QIcon(icon()), this);
        connect(tray_, &QSystemTrayIcon::activated, this, [this] { togglePanel(); });
        tray_->show();
        // The system lists the item's window among the application's, where a synthesised
        // click (the showcase staging's) reaches it.
        platform::windowing::setStatusItem({[tray = QPointer<QSystemTrayIcon>(tray_)]() -> std::optional<QRectF> {
                                                if (!tray || !tray->isVisible() || tray->geometry().isEmpty())
                                                    return std::nullopt;
                                                return QRectF(tray->geometry());
                                            },
                                            [this] { togglePanel(); }});
    }
}

MenuBarLabel::~MenuBarLabel()
{
    if (tray_)
        platform::windowing::setStatusItem({});
    delete window_.data();
}

QPoint MenuBarLabel::panelOrigin(const QRect& icon, const QSize& panel)
{
    QPoint origin(icon.center().x() - panel.width() / 2, icon.bottom() + 4);
    // Centred under the icon, but never past the edges of the icon's screen.
    const QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        constexpr int kMargin = 8;
        const int left = area.left() + kMargin;
        const int right = std::max(left, area.right() + 1 - kMargin - panel.width());
        origin.setX(std::clamp(origin.x(), left, right));
    }
    return origin;
}

bool MenuBarLabel::isShown() const { return tray_ && tray_->isVisible(); }

QPixmap MenuBarLabel::icon()
{
    BrandMark mark(20);
    mark.resize(mark.sizeHint());
    mark.setAttribute(Qt::WA_TranslucentBackground);
    return mark.grab();
}

void MenuBarLabel::togglePanel()
{
    if (window_ && window_->isVisible()) {
        window_->hide(); // the panel in it goes with it
        return;
    }
    if (!window_) {
        // A closed panel is not kept: the next opening makes it anew, so it starts from the
        // current state.
        window_ = new PanelWindow([this] {
            if (panel_) {
                panel_->hide();
                panel_->deleteLater();
            }
        }, [this](QPoint p) { return tray_ && tray_->geometry().contains(p); });
        window_->setAccessibleName(Texts::tr("Quendrel"));
    }
    if (panel_)
        panel_->deleteLater();
    panel_ = new MenuView(hub_.display, hub_.audio, hub_.appAudio, hub_.scroll, hub_.battery, hub_.input,
                          hub_.automation, window_);
    window_->layout()->addWidget(panel_);
    panel_->actions().blackout = [this] { hub_.oled.activate(); };
    panel_->openWindow = [this](const QString& id) {
        if (id == "main")
            MainWindow::open(Router::shared(), hub_);
    };
    window_->adjustSize();
    if (tray_)
        window_->move(panelOrigin(tray_->geometry(), window_->size()));
    window_->show();
}
