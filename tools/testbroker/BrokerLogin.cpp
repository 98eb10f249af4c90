// The broker's answer to a login (message 1): the scripted messages of TTestBroker::LoginReply, in order.
// The login's own checks (user, password, services) belong here as they are taught to the broker.
#include "testbroker/TestBroker.h"

#include "connection/MsgCodes.h"

void RegisterLoginHandlers(TTestBroker& broker)
{
    broker.OnMessage(MsgLogin, [&broker](TBrokerSession& session, unsigned char, TIPString&) {
        for (const TIPString& message : broker.LoginReply)
            session.Send(message);
    });
}
