/*
 * Records where a named view sits inside its window in Showcase's anchor map, in showcase mode
 * only. Each watcher is a child of its view, filters the events of the view and its ancestors up
 * to the window, and rewrites the entry on every move, resize, show or reparent. Entries are never
 * removed.
 */
#include "showcase/ShowcaseAnchor.h"

#include "showcase/Showcase.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Watches the view and its ancestors (re-collected when the view changes parent) and reports
// the view's frame whenever one of them moves, resizes or is shown.
class AnchorWatcher : public QObject {
public:
    AnchorWatcher(QWidget* view, QString name) : QObject(view), view_(view), name_(std::move(name))
    {
        // Reporting at once means the anchor exists even if no later event arrives.
        watchChain();
        report();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ParentChange:
            if (watched == view_)
                watchChain();
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            report();
            break;
        default:
            break;
        }
        // False lets every event go on to the widget.
        return false;
    }

private:
    void watchChain()
    {
        // A QPointer is null once its ancestor is destroyed.
        for (QWidget* w : watched_)
            if (w)
                w->removeEventFilter(this);
        watched_.clear();
        for (QWidget* w = view_; w; w = w->parentWidget()) {
            w->installEventFilter(this);
            watched_.push_back(w);
            // Frames are relative to the window, so widgets above it cannot move the view within
            // it.
            if (w->isWindow())
                break;
        }
    }
    void report()
    {
        if (!view_)
            return;
        const QPoint topLeft = view_->mapTo(view_->window(), QPoint(0, 0));
        const QRectF frame(topLeft, view_->size());
        auto& anchors = Showcase::anchors();
        // value() returns an all-zero rect for a missing name, so contains() is needed to store a
        // zero-size frame at the origin.
        if (anchors.value(name_) != frame || !anchors.contains(name_))
            anchors.insert(name_, frame);
    }

    QPointer<QWidget> view_;
    QString name_;
    std::vector<QPointer<QWidget>> watched_;
};

} // namespace

void showcaseAnchor(QWidget* view, const QString& name)
{
    if (!view || !ShowcaseMode::isEnabled())
        return;
    // The view owns the watcher and deletes it with itself.
    new AnchorWatcher(view, name);
}
