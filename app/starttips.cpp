// The texts of the tip of the day, in the order the tip window steps through them. Each is plain
// text of at most 550 characters, paragraphs separated by an empty line; the list ends with an
// empty text.
#include "app/tips.h"

namespace {

const char16_t* const kTips[] = {
    u"Document tabs can be re-ordered by dragging them with the mouse.\n\nTo close a document quickly, click its tab "
    u"with the middle mouse button.",

    u"You can edit or validate HTML, CSS and other web documents straight from your file manager.\n\nUse the Options "
    u"menu's file association command to add \"Edit with Orvane\" and \"Validate with Orvane\" to the menus your "
    u"file manager shows for those files.",

    u"The Message Window shows notices and the results of text tools and link checks.\n\nLike the other panes it can "
    u"be docked on any side of the main window, or left floating: drag it by its title.",

    u"Press Ctrl+M to move the cursor to the tag that matches the tag at the cursor, for example from an opening "
    u"<div> to its closing </div>.",

    u"Set a bookmark on the current line with Shift+Ctrl+digit (0 to 9), and jump back to it later with "
    u"Ctrl+digit.\n\nBookmarks are also in the Edit menu and in the editor's pop-up menu.",

    u"Press F6 to validate the current document.\n\nAlt+F6 validates it with the mode chosen in the validation menu, "
    u"and Alt+digit picks a validation mode directly.",

    u"The quick tools change the selected text in one step: one makes the tags and attribute names lowercase, "
    u"another puts quotes around attribute values that have none.\n\nFind them in the Tools menu.",

    u"The validator engine has a great many options: open the Zarerizuz Engine Options window to see them.\n\nThe "
    u"Batch Wizard can also run user functions, small scripts in the engine's script language, that react to the "
    u"events of a batch job.",

    u"Not interested in a particular message? Right-click it in the Results Window to disable that message, or to "
    u"change its type (error, warning or comment).",

    u"Press Ctrl+G to go to a line number in the current document.",

    u"Messages in the Results Window can be copied to the clipboard in several formats: plain text, CSV and more. "
    u"Right-click the messages to choose one.",

    u"The Pretty Print/Fix HTML tool (HTML Tidy) can indent a document neatly and repair many mistakes in its "
    u"markup.\n\nIt works on a copy, so you can compare before you keep the result.",

    u"The Results Window's Line tab lists only the messages for the line the cursor is on, so you can fix a document "
    u"line by line.",

    u"The integrated browser can browse a web site as well as preview your documents.\n\nWhen you browse, the page "
    u"shown can be validated or opened in the editor with one command.",

    u"Hold down Alt while you drag the mouse to select a rectangular block of text instead of whole lines.",

    u"Press F11 to switch full screen mode on and off. Full screen mode hides the title bar and other parts of the "
    u"window so that the editor gets more room.",

    u"Inserters save typing: the tag, CSS, JavaScript and PHP inserters put common code into your document with one "
    u"click, and you can make user inserters of your own.\n\nShow them with the View menu.",

    u"Special comments make the validator ignore a section of your HTML or CSS, for example code that you know is "
    u"not standard but must stay. The engine's documentation lists the comments it recognizes.",

    u"Orvane can check for updates for you. Use the Help menu to check now, or change how often it checks in the "
    u"options.",

    u"Have a text file full of links or e-mail addresses? Open it in the editor and check the links in it, just as "
    u"you would check the links of an HTML document.",

    u"Link filters decide which links the link checker checks and which it leaves alone, for example links to your "
    u"own test server. Set them in the link checking page of the Zarerizuz Engine Options.",

    u"PHP documents can be checked for syntax errors too. This is an optional addition: it needs the PHP command-line "
    u"program installed on your computer.",

    u"To open files, drag them from your file manager and drop them onto the editor.",

    u"The Zarerizuz Engine Options can be exported to a file and imported again, to keep a copy of your settings or "
    u"to use the same settings on another computer.",

    u"The spell checker can use extra dictionaries, for example for other languages. Install Hunspell dictionaries "
    u"(such as Debian's hunspell packages) or put .aff and .dic files in the program's Dictionary folder.",

    u"Press Ctrl+Tab to switch to the next open document, and Shift+Ctrl+Tab to go back.",

    u"A click with the middle mouse button on a document tab closes that document.",

    u"Press Ctrl+D to duplicate the current line.",

    u"The back and forward buttons of your mouse move between the places you have been in your documents.",

    u"Press Alt with the Up or Down arrow key to step through the messages of the Results Window, and Alt with the "
    u"Left or Right arrow key to move between its tabs, without leaving the editor.",

    u"Press F4 to repeat the last text insertion, text selection or text sort command.",

    u"The clipboard monitor watches the clipboard: when you copy a whole web document in another program, Orvane can "
    u"open it as a new document, ready to validate.",

    u"The Edit menu's Selection submenu holds commands that select text quickly: the current tag, the element, the "
    u"line, the word and more.",

    u"Prefer shorter messages? The validator can give terser messages: switch them on in the Zarerizuz Engine "
    u"Options.",

    u"Your documents are checked on your own computer: the validator does not send them over the Internet. Only a "
    u"link check visits the addresses your links name.",

    u"Right-click an address (URL) in a document and choose Open Link to open it in the browser.",

    u"The Open Documents window lists every open document, with the number of errors and warnings of each, so you "
    u"can see at a glance which ones need work.",

    u"Close Complete closes the documents that validated without errors, and leaves the ones that still need work "
    u"open.",

    u"The lines of a document, or of the selected text, can be sorted with the sort commands of the Tools menu.",

    u"The keyword density message lists the words used most often in a document, which helps when you write for "
    u"search engines.",

    u"Path mappings let the link checker check links to your web site against the files on your computer. Set them "
    u"in the [path mappings] section of the engine's configuration file, validator.conf.",

    u"Make a text file a list of links to check by starting it with the line the link checker recognizes for link "
    u"lists; the link checker then checks every address in it.",

    u"Line highlighting shows the line the cursor is on with a different background, so you never lose your place. "
    u"Switch it on in the Editor Options.",

    u"",
};

}  // namespace

const char16_t* const* startupTips() { return kTips; }
