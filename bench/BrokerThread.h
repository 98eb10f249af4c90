// The test broker on a thread of its own, so that what it costs to build and send its messages is not
// counted on the terminal's GUI thread.
#pragma once

#include "testbroker/TestBroker.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <memory>

namespace bench {

class TBrokerThread
{
public:
    TBrokerThread()
    {
        FThread.start();
        FContext.moveToThread(&FThread);
        Run([this] {
            Broker = std::make_unique<TTestBroker>();
            Broker->Silent = true;
            Listening = Broker->Listen(0);
        });
    }
    ~TBrokerThread()
    {
        Run([this] {
            Broker.reset();
            FContext.moveToThread(QCoreApplication::instance()->thread());
        });
        FThread.quit();
        FThread.wait();
    }
    // Runs `f` on the broker's thread and waits for it.
    template <class TFunction>
    void Run(TFunction f)
    {
        QMetaObject::invokeMethod(&FContext, f, Qt::BlockingQueuedConnection);
    }

    std::unique_ptr<TTestBroker> Broker;
    bool Listening = false;
    QObject FContext;

private:
    QThread FThread;
};

} // namespace bench
