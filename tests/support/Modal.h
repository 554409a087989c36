#pragma once

// Answering modal windows from a test: the test arms a handler, then runs the
// code that opens the window and blocks in its event loop.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace qm::testing {

// Runs `action` on the next modal window of type T as soon as it shows.
template <class T> void whenModal(std::function<void(T*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(w);
    });
    timer->start();
}

// What a message box showed.
struct ShownBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Writes down the next message box into `shown` and presses `press` in it.
inline void answerNextBox(ShownBox& shown, QMessageBox::StandardButton press = QMessageBox::Ok) {
    whenModal<QMessageBox>([&shown, press](QMessageBox* box) {
        shown.title = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            shown.buttons << b->text();
        box->button(press)->click();
    });
}

} // namespace qm::testing
