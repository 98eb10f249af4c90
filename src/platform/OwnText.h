#pragma once
// The interface-text table as the code below it sees it: the connection's log lines are taken from here,
// and the table answers in the interface language once it is made; until then, and without a table, the
// English text.
#include <QString>

QString OwnText(int slot, const char* english);
void SetOwnTextSource(QString (*source)(int slot, const char* english));
