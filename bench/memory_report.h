#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

// The process's peak resident memory (VmHWM) in KiB, from /proc; 0 where there is none.
inline long long peak_kib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

// Once `shown` gives a visible window, lets it lay out and paint for a second, prints the peak and quits.
inline void report_peak_when(const std::function<QWidget*()>& shown) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, shown] {
        QWidget* window = shown();
        if (!window || !window->isVisible()) {
            return;
        }
        poll->stop();
        window->resize(1400, 900);
        QTimer::singleShot(1000, poll, [poll] {
            std::printf("peak_kib=%lld\n", peak_kib());
            std::fflush(stdout);
            poll->deleteLater();
            QCoreApplication::exit(0);
        });
    });
    poll->start(20);
}
