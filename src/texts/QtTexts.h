#pragma once
// Qt's own texts (the buttons of message boxes, file dialogs, the edit menus of text fields) in the
// interface language: Qt's translations as the system installs them (Debian's qt6-translations-l10n).

// Russian (1) installs Qt's Russian texts for the whole program, any other language takes them away. False
// when Russian is asked for and the system has no Qt translation for it: Qt's texts then stay English.
bool UseQtTexts(unsigned char language);
