#pragma once
// The markup of the traders' chat pages: the page head and ends, the loading page, the font sizes, the
// text a user sends (EscapeText, links), the allow-list that every received text passes before it reaches
// a page, and the trader profile page of message 112. Pages are windows-1251 bytes with CR LF line ends.
//
// Chat texts come from other people. Nicks, colours and styles are escaped; a text keeps only b, i, u,
// br, a link to an http or https address and the smiley tokens; everything else shows as text.
#include "connection/IPString.h"
#include "platform/Types.h"

#include <QString>

// Points of the ChatFontSize setting: 0 16, 1 14, 2 12, 4 8, anything else 10.
int ChatFontSize(int setting);

// The received text as page markup: allowed tags normalised, "<smiley NAME>" as the picture
// homePath + "/smiley/smiley - NAME.bmp", everything else escaped; tags left open are closed. Line
// breaks past MaxChatLineBreaks are blanks, smiley tokens past MaxChatSmileys stay as typed, and the
// formats and links past MaxChatFormats are left out (their text stays, plain).
AnsiString ChatTextToHtml(const AnsiString& text, const QString& homePath);
// A row's paragraph lays out in time that grows faster than its lines: a line of 15,000 "<br>" held the
// window for a quarter of a second, a page of them for minutes. A message typed in the chat (1,000
// characters) rarely has more than a few dozen.
constexpr int MaxChatLineBreaks = 200;
// Pictures cost a page more the more it holds: a line of 4,600 smileys took seconds; a typed message holds
// a few dozen at most.
constexpr int MaxChatSmileys = 50;
// Each format or link is a piece of text of its own to the page's parser and layout: a page of lines with
// a format for every letter took seconds. A typed message holds a few dozen.
constexpr int MaxChatFormats = 200;
// The picture file of a smiley name, relative to the program folder.
QString SmileyFileName(const char* name);

// The text of an outgoing message: "<" escaped unless it starts a link of the chat's own form, "</a>" or
// a smiley token; each line break (CR LF, or a lone LF or CR) becomes one "<br>".
AnsiString EscapeText(const AnsiString& text);
// The link token a user adds to the memo: "http://" in front of an address without it; the address and
// the text are made safe for the attribute and the page.
AnsiString LinkToken(const AnsiString& linkText, const AnsiString& url);

// A nick as the query value of a "?privnick=" link (percent-encoded bytes), and back from a clicked
// address; false when the address is not such a link.
AnsiString PrivNickQuery(const AnsiString& nick);
bool PrivNickFromAddress(const QByteArray& encodedAddress, AnsiString& nick);

// Lines 1 to 8 of the room and private pages.
AnsiString ChatPageHead();
// Room page: head, rows, "</table>", then the end; the room page closes with "</head>", the private page
// with "</body>".
AnsiString ChatPage(const AnsiString& rows, bool room);
// Shown in the room and private views until the first history arrives.
AnsiString ChatLoadingPage();

// Message 112 as the profile fragment (found 0: the line that no information exists); every value
// escaped, the web address a link only when it is an http or https address.
AnsiString TraderProfileFragment(TIPString message, int hourOffset);
// The fragment of a trader without information.
AnsiString NoTraderInfoFragment();
// The page "userinf.html": head, "<center>", fragment, tail.
AnsiString UserInfoPage(const AnsiString& fragment);

// Writes the smiley pictures that the pages show ("smiley/smiley - NAME.bmp") into the home folder where
// they are missing; answers how many were written.
int InstallSmileyFiles(const QString& homeFolder);
