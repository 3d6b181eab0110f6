#pragma once

#include "StatusBar.h"

#include <QMetaObject>
#include <QObject>
#include <QStringList>

#include <utility>
#include <vector>

// Records what the status bar is told while it lives: every message and every progress call.
class StatusBarRecorder final
{
public:
    StatusBarRecorder()
    {
        StatusBar* bar = StatusBar::getInstance();
        connections[0] = QObject::connect(bar, &StatusBar::messageChanged,
                                          [this](const QString& text, int) { messages << text; });
        connections[1] = QObject::connect(bar, &StatusBar::progressChanged, [this](int percent, bool done) {
            progress.emplace_back(percent, done);
        });
    }
    ~StatusBarRecorder()
    {
        for (const QMetaObject::Connection& c : connections)
            QObject::disconnect(c);
    }
    StatusBarRecorder(const StatusBarRecorder&) = delete;
    StatusBarRecorder& operator=(const StatusBarRecorder&) = delete;

    QStringList messages;
    std::vector<std::pair<int, bool>> progress;

private:
    QMetaObject::Connection connections[2];
};
