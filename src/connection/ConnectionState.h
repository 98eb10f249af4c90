#pragma once
// The state of the one connection to the server, kept by the main window. Other code tests it only for
// csOnline.

enum TConnectionState : unsigned char
{
    csOffline = 0,
    csHttpProxy = 1,
    csSocks4 = 2,
    csSocks5Method = 3,
    csSocks5Connect = 4,
    csAuthorising = 5,
    csOnline = 6,
};
