#pragma once
// The smiley names of the traders' chat markup: "<smiley NAME>" shows the picture
// "smiley\smiley - NAME.bmp" from the program folder. Only the first SmileyCount entries are named.
constexpr int SmileyCount = 47;

// 100 entries; those from SmileyCount on are empty.
extern const char* const SmileyNames[100];
