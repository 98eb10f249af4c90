/*
 * Resets the table and reads records to the message's end; records past Capacity are still read,
 * keeping the reading in step, but not stored.
 */
#include "newschat/BrowserLinks.h"

#include "platform/TradeFormat.h"

void TBrowserLinks::OnLinkTree(TIPString message)
{
    BrowserLinkLast = -1;
    while (!message.IsEmpty()) {
        TSlimBrowserTree record;
        record.Unused = LowInt(message.ReadInt());
        record.Level = LowInt(message.ReadInt());
        record.Title = message.ReadString();
        record.Address = message.ReadString();
        if (BrowserLinkLast + 1 < Capacity)
            BrowserLinks[++BrowserLinkLast] = record;
    }
}
