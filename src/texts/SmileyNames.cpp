/*
 * A fixed table of smiley names looked up by position. Entries 0 to 46 are named, from "happy" to
 * "alien", and the remaining 53 hold empty strings to fill the 100 entries.
 */
#include "texts/SmileyNames.h"

const char* const SmileyNames[100] = {
    "happy", "smiley", "laugh", "wink", "surprised", "sad", "shocked", "angry", "ponder", "smoker",
    "cool", "paranoid", "tired", "sleeping", "lick", "evil", "silly", "grin", "nervous", "cheeky",
    "ditsy", "classic", "glasses", "evolved", "normal", "puzzled", "confused", "embarrassed", "ermm", "disappointed",
    "depressed", "bored", "mad", "devious", "cry", "chinese", "cyclops", "dead", "gasmask", "hurt",
    "old man", "pirate", "rambo", "speechless", "beard", "vampire", "alien", "", "", "",
    "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "",
};
