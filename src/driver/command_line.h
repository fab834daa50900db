// The command line of synthoseis. The deck comes on standard input and the
// report goes to standard output, so a run takes no argument: the command
// line only answers --help and --version, and turns any other argument away
// before a single line of the deck is read.
#pragma once

namespace synthoseis {

// Answers the command line, or runs the deck on standard input, and returns
// the process exit status:
// - no argument: the run, exactly as RUN_PROGRAM makes it. From a terminal
//   in the foreground, one line on standard error first says that the deck
//   is awaited there (the program would otherwise wait silently);
// - --help or --version alone: the text on standard output, status 0;
// - anything else: one usage line on standard error, nothing on standard
//   output, status 2, and standard input is left unread.
int run_from_command_line(int argc, const char* const argv[]);

}  // namespace synthoseis
