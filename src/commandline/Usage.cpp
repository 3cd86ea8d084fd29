/*
 * Builds the answers to --help and --version and the hint that follows a complaint about the
 * arguments. Each comes back as a finished string with its line ends in it; nothing is printed
 * here. The program kind chooses between piptub and tub-info: the help has a separate text for
 * each, while version and hint share one wording and take the name from programName().
 */
#include "commandline/Usage.h"

namespace piptub::commandline {

// Each branch returns one literal joined from adjacent pieces, so every piece carries its own line
// end, and a quote mark inside the text has to be escaped. The lines stay under 80 columns so that
// they do not wrap on a screen of that width.
std::string usageText(ProgramKind program) {
  // Only tubInfo is tested for; any other kind gets piptub's text below.
  if (program == ProgramKind::tubInfo)
    return "Usage: tub-info\n"
           "       tub-info --help | --version\n"
           "\n"
           "Shows one screen that describes the PIPTUB package and ends on any key.\n"
           "It takes no arguments and reads no files. The task list itself is piptub,\n"
           "whose work files are NAME.DAT in the current directory (JOB.DAT when no\n"
           "name is given).\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "More in the manual: man tub-info\n";
  // The statuses quoted here restate constants of commandline/Messages.h: 1 is noneDue for --due
  // and someFailed for --sync, 2 is nothingDone. Nothing ties the text to them, so a change of
  // status or option has to be made here by hand as well. Descriptions start after 24 characters;
  // an option too long for that, such as --import-ical ICS [FILE], has a line to itself with its
  // description beneath.
  return "Usage: piptub\n"
         "       piptub --list | --due | --export-ical [FILE]\n"
         "       piptub --import-ical ICS [FILE]\n"
         "       piptub --sync URL [FILE] [--sync-accept-empty]\n"
         "                         [--sync-keep here|there|both] [--sync-make NAME]\n"
         "       piptub --sync-list URL\n"
         "       piptub --help | --version\n"
         "\n"
         "A keyboard-driven task list for an 80x25 colour text screen. Without\n"
         "arguments it runs full-screen in the terminal and asks for its work file.\n"
         "\n"
         "Work files are NAME.DAT in the current directory, JOB.DAT when no name is\n"
         "given: plain text, one entry per line.\n"
         "\n"
         "Without the screen, only reading the work file:\n"
         "  --list [FILE]         print the printed task list's text, without its\n"
         "                        blank lines, CR LF and form feed\n"
         "  --due [FILE]          print the entries that are due, overdue ones\n"
         "                        included; exit status 1 when none is due\n"
         "  --export-ical [FILE]  write the entries as iCalendar to-dos (RFC 5545)\n"
         "\n"
         "Changing the work file (held against other copies, as adding tasks is):\n"
         "  --import-ical ICS [FILE]\n"
         "                        add the open to-dos of the iCalendar file ICS\n"
         "                        (- for standard input) that FILE does not have yet\n"
         "  --sync URL [FILE]     bring FILE and the CalDAV calendar collection URL\n"
         "                        into step (the login comes from ~/.netrc); URL\n"
         "                        may be the server's address instead, from which\n"
         "                        the one collection for to-dos is found (several\n"
         "                        are listed, and nothing is done); exit status 1\n"
         "                        when some items could not be written or read,\n"
         "                        or differ with no state to say which side\n"
         "                        changed (see --sync-keep), 2 when nothing\n"
         "                        could be done\n"
         "  --sync-make NAME      with --sync: use the server's collection for to-dos\n"
         "                        named NAME, made when there is none\n"
         "  --sync-accept-empty   let a side found emptied since the last sync\n"
         "                        empty the other\n"
         "  --sync-keep here|there|both\n"
         "                        settle entries that differ from their to-dos\n"
         "                        with no state to say which side changed: the\n"
         "                        work file's side wins, the server's, or both\n"
         "                        are kept as two items\n"
         "\n"
         "Asking the server only, without a work file:\n"
         "  --sync-list URL       list the collections for to-dos found from URL,\n"
         "                        with the number of to-dos in each; writes nothing\n"
         "\n"
         "  --help                show this help and exit\n"
         "  --version             show the version and exit\n"
         "\n"
         "FILE is a path, or a name as the program asks for it: a root of up to\n"
         "8 characters gets \".DAT\". Without FILE, JOB.DAT in the current directory;\n"
         "--import-ical and --sync make it when it does not exist.\n"
         "\n"
         "More in the manual: man piptub\n";
}

// PIPTUB_VERSION is joined to the literals on either side of it, so it must be defined as a quoted
// string; a bare number would not compile. Defined as "1.0", it gives the program's name, a space,
// 1.0 and a line end.
std::string versionText(ProgramKind program) { return std::string(programName(program)) + " " PIPTUB_VERSION "\n"; }

// The line end is included, so the caller adds none.
std::string usageHint(ProgramKind program) {
  return "Try '" + std::string(programName(program)) + " --help' for more information.\n";
}

}  // namespace piptub::commandline
