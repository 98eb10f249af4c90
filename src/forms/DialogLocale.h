#pragma once
// Qt's own dialogs (file dialogs, message boxes, colour, font and input dialogs) and the calendars of
// date boxes in the interface language's locale, so that a file dialog's sizes, dates and file types read
// like the rest of a Russian interface. Only those get it: the process locale and Qt's default locale stay
// as they are, so the terminal's own numbers and the widgets that edit them keep their form.

// Russian (1) gives every Qt dialog shown from now on the Russian locale; any other language takes it away.
// In either language a file dialog's side bar opens wide enough for its places' names.
void UseDialogLocale(unsigned char language);
