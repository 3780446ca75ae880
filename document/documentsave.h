// Saving editor documents to files: one document in a chosen code page (every save of a document
// tab and of its temporary copies goes through QZSaveToFile), and the two scratch pads back to
// their files.
//
// Files are written atomically through FileStoreW: the text goes to a new file beside the target,
// which is flushed and renamed over it, so a failed save keeps the old file byte for byte; a saved
// file keeps its permissions, and a path that names a symbolic link saves to the file it points at.
// Each line is written with the line break the document holds for it, unless the caller names the
// line break every line is to end with.
#pragma once

class EditDocument;

// Byte-order mark codes (the mark the save asked for): 0 none, 1 UTF-8, 2 UTF-16 big-endian, 4
// UTF-16 little-endian.
//
// Writes the document to path. A negative code page saves in the document's own code page with its
// own preamble setting; otherwise in codePage, with that code page's byte-order mark when
// usePreamble is set. *markCode (when given) receives the mark code asked for (0 without the
// preamble) before the file is written. Raises an Exception: "QZSaveToFile(): source is NULL" for
// a null document (markCode untouched); for a file that cannot be written, or a text the code page
// cannot represent (the message names the file or the code page), with the old file left as it was.
// lineBreak (null: the text's own breaks) ends every line but the last.
void QZSaveToFile(EditDocument* document, const char16_t* path, int codePage, bool usePreamble, int* markCode,
                  const char16_t* lineBreak = nullptr);

// Writes each modified scratch pad to its file (the options' ScratchPad1File and ScratchPad2File)
// in the pad's own code page, while the LoadScratchPads option is on and the pads were read from
// their files in this run. The pads stay modified, so a changed pad is written again each time. A
// pad that cannot be saved does not stop the other; it is reported with the important status text
// "Could not save scratch pad N." and a debug-log line. Never raises for a failed write.
void saveScratchPads();
