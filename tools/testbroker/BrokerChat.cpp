// The broker's administrator desk: a user's chat line (33) is taken with the echo 32, and the desk answers
// it with a line of its own (33, which the terminal acknowledges with 32). Tests send notices (35) and
// further desk lines through DeskLine.
#include "connection/MsgCodes.h"
#include "testbroker/TestBroker.h"

TIPString DeskLine(unsigned char code, const AnsiString& text)
{
    TIPString m;
    m.AddByte(code);
    // Every chat line on the wire has one filler character in front of its text.
    m.AddString("d" + text);
    return m;
}

void RegisterChatHandlers(TTestBroker& broker)
{
    // Server-to-terminal 32 is the echo; terminal-to-server 33 is the user's line: login, then the line.
    broker.OnMessage(MsgUserChat, [](TBrokerSession& session, unsigned char, TIPString& message) {
        message.ReadString();
        const AnsiString line = message.ReadString();
        TIPString echo;
        echo.AddByte(MsgChatEcho);
        session.Send(echo);
        session.Send(DeskLine(MsgAdminChat, "The desk has your message: " + line.mid(1)));
    });
}
