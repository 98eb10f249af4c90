/*
 * Passes each interface text through the installed source function, or else gives the English text
 * itself as Latin-1.
 */
#include "platform/OwnText.h"

namespace {

QString (*Source)(int, const char*) = nullptr;

} // namespace

QString OwnText(int slot, const char* english)
{
    return Source ? Source(slot, english) : QString::fromLatin1(english);
}

void SetOwnTextSource(QString (*source)(int slot, const char* english))
{
    Source = source;
}
