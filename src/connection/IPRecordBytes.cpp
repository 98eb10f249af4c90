#include "connection/IPRecordBytes.h"

AnsiString ReadRecordBytes(TIPString& body, const std::function<void(TIPString&)>& read)
{
    // The copy shares the bytes and keeps them while the reads erase the body's own: no copy of the
    // body is made unless a read erases.
    const TIPString from(body);
    const int unread = body.Length();
    read(body);
    return from.Body().mid(from.Position(), unread - body.Length());
}
