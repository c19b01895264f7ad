#include "ui/window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace window_fit {

namespace {

const QString kName = QStringLiteral("window_fit");

// Applies the sizes again once the window is shown, when the window manager's frame is known, and when
// the window moves to another screen.
class Fitter final : public QObject {
public:
    Fitter(QWidget* window, QSize least, QSize preferred)
        : QObject(window), window_(window), least_(least), preferred_(preferred) {
        setObjectName(kName);
        window->installEventFilter(this);
    }

    void apply() const {
        const QRect room = available_geometry(window_);
        const QSize frame =
            window_->isVisible() ? window_->frameGeometry().size() - window_->geometry().size() : QSize(0, 0);
        const QSize inside = (room.size() - frame).expandedTo(QSize(1, 1));
        const QSize bounded_least = least_.boundedTo(inside);
        window_->setMinimumSize(bounded_least);
        if (!window_->isVisible()) {
            const QSize wanted = preferred_.isValid() ? preferred_.expandedTo(least_) : least_;
            window_->resize(window_->size().expandedTo(wanted).boundedTo(inside).expandedTo(bounded_least));
            return;
        }
        if (window_->isMaximized() || window_->isFullScreen()) {
            return;
        }
        window_->resize(window_->size().boundedTo(inside).expandedTo(bounded_least));
        // Back inside the room where the window stands partly outside it.
        QRect placed = window_->frameGeometry();
        if (!room.contains(placed)) {
            placed.moveRight(std::min(placed.right(), room.right()));
            placed.moveBottom(std::min(placed.bottom(), room.bottom()));
            placed.moveLeft(std::max(placed.left(), room.left()));
            placed.moveTop(std::max(placed.top(), room.top()));
            window_->move(placed.topLeft());
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)) {
            apply();
            // The frame of a window manager arrives a moment after the window is mapped.
            QTimer::singleShot(0, this, [this] { apply(); });
        }
        return false;
    }

private:
    QWidget* window_;
    QSize least_;
    QSize preferred_;
};

} // namespace

QRect available_geometry(const QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen && window->parentWidget()) {
        screen = window->parentWidget()->screen();
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void fit(QWidget* window, QSize least, QSize preferred) {
    // A second call replaces the first.
    delete window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
    const auto* fitter = new Fitter(window, least, preferred);
    fitter->apply();
}

QScrollArea* scrolling(QWidget* content) {
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("fitted_scroll_area"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // Tab moves through its controls and scrolls to each; the area itself takes no focus.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    // The page's own background shows through, in either look.
    area->setBackgroundRole(QPalette::NoRole);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return area;
}

} // namespace window_fit
