#pragma once

#include <string>
#include <string_view>

namespace piptub::printer {

// The printer lines of a printout (code page 437 bytes, CR LF line ends, the
// line printer's command ESC x 1 and form feeds) as a text/plain document in
// UTF-8, for a spooler that lays the text out on pages itself:
//   - each byte from 32 to 255 becomes its Unicode character (é, £, box and
//     block characters); other control bytes print as spaces, as they would
//     be taken for commands;
//   - CR LF becomes LF;
//   - ESC x n, which only selects the print quality, is left out; the line
//     it stood on stays, empty, as it prints on a line printer;
//   - a form feed starts a new page, except the one that closes the
//     printout: the end of the document ends the page, so it is left out
//     together with the line end after it, which would only start a blank
//     page.
std::string plainTextJob(std::string_view lines);

}  // namespace piptub::printer
