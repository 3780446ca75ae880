// AddressSanitizer's options for the test program that runs the integrated browser.
//
// Qt WebEngine's own code (Chromium inside libQt6WebEngineCore) frees some objects through a pointer of
// another static size when a page goes; AddressSanitizer's new/delete size check is off for this one
// program, which runs the browser. Every other check stays on.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
