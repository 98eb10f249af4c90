#pragma once
// The terminal's own pictures: SVG files drawn for it (resources/icons), rendered crisp at every size a
// toolbar, a menu or a high-density screen asks for.
#include <QIcon>
#include <QStringList>

// The picture of that name (resources/icons/<name>.svg); a null icon for a name the set does not have.
QIcon StationIcon(const QString& name);
// Every picture's name, in the order of their files.
QStringList StationIconNames();

// The main window's image list by its numbers: the pictures that windows ask for by index.
enum TMainImage
{
    miNews = 16,        // the News button
    miNewsArrived = 17, // the News button after news arrived while the news window was closed
    miChat = 25,        // the chat button
    miChatUnread = 28,  // the chat button blinking over unread messages
};
QIcon MainImage(int index);
