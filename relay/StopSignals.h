#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT as a Qt signal. The handler only writes a byte into a
// socket pair; the event loop reads it and emits received, so that nothing of
// Qt runs inside the handler.
class StopSignals final : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // The pair could not be made or the handlers not set.
    bool Failed() const { return notifier_ == nullptr; }

signals:
    void received();

private:
    QSocketNotifier* notifier_ = nullptr;
};
