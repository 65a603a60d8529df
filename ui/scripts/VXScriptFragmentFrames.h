#pragma once

class cIVXString;
class cIVXWinFolders;
class cIVXWinGen;

// The kind writers of the framed window and the tabbed folders view: each appends the kind's items (after
// the header and the common properties) and returns true. The kind table of the script writer calls them.

// The script's image key, the blit type, the user data, all fourteen frame flags and the gutters; bars and
// dividers are not written.
bool ScriptFragmentVXWinGen(cIVXWinGen* framed, cIVXString& text);
// The font style (unless it is the default font without a name), the outline image's key and one
// "listelement" per tab in tab order.
bool ScriptFragmentVXWinFolders(cIVXWinFolders* folders, cIVXString& text);
