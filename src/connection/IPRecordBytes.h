#pragma once
// A record's bytes as the body holds them, for readers that keep records they do not take apart and write
// them back as they came. A position taken before a read indexes nothing after it: once a read passes
// 2,000 bytes it erases what was read (TIPCursor), the record's own first bytes among them.
#include "connection/IPString.h"

#include <functional>

// Runs `read` on the body and returns the bytes it took, as they were, whatever the reads erased meanwhile.
// An exception from `read` passes through.
AnsiString ReadRecordBytes(TIPString& body, const std::function<void(TIPString&)>& read);
