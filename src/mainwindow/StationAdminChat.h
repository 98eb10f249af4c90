#pragma once
// The administrator chat as the main window wires it: the creators of its window (kind 26) and of the chat
// log window (kind 25), and the rows of messages 32, 33 and 35, which open the window before they hand it the
// message.
class TFormRegistry;
class TMsgDispatcher;
class TQuoteStation;

void RegisterAdminChatWindow(TQuoteStation& station, TFormRegistry& forms);
void RegisterAdminChatRows(TQuoteStation& station, TMsgDispatcher& dispatcher);
