// Installs the web documents' download (opening "http:" and "https:" addresses, reloading web
// documents, Open From the Web) into the program, over the main window of the moment.
#pragma once

void installWebDownloads();
