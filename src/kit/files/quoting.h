// Names and values written into files that another program parses or runs:
// a Tcl script that OpenSees sources, the shell and sbatch job scripts of a
// cluster, a page, a CSV table, a JSON file, the header of an AT2 record.
// A name (a deck's file name, a folder, a member, a record's station) is
// data and must stay data there: each format gets one function that writes
// the text in that format's own quoting, or, where the format has none for
// a character, one that says why the text cannot be carried, so the caller
// refuses it in one line instead of writing a file that means something
// else.
#pragma once

#include <string>
#include <string_view>

namespace synthoseis::kit {

// A Tcl word that evaluates to exactly `text`: in double quotes, with the
// characters Tcl substitutes there ($, [, ], \, ") escaped by a backslash
// and every control character written as a backslash escape (\n, \t, or
// \ooo in octal), so `set x WORD` gives back the text byte for byte and
// nothing in it is run as a command. Braces, semicolons and spaces are
// plain text inside the quotes. Bytes above 0x7F pass unchanged: a UTF-8
// name stays readable.
std::string tcl_word(std::string_view text);

// The text of a Tcl comment line (after "# "): the same escapes as
// tcl_word without the quotes, and braces escaped too, so the comment ends
// at its own line end (no line break, no backslash before the end of the
// line that would continue it) and leaves the braces of the script around
// it balanced.
std::string tcl_comment_text(std::string_view text);

// A word for the POSIX shell (sh, bash): in single quotes, each single
// quote written as '\'' (end the quotes, an escaped quote, open again).
// Nothing inside single quotes is expanded: $(), backticks, ;, & and line
// breaks are plain text. A NUL cannot be part of a command-line word;
// shell_refusal says so.
std::string shell_word(std::string_view text);
std::string shell_refusal(std::string_view text);

// The value of an `#SBATCH --option=VALUE` directive. sbatch reads the
// directive line up to its end, takes a value in double quotes as one word
// (so a value may hold spaces) and replaces %-patterns (%j, %A, %a, %x,
// %u, ...) in the file names of --output and --error. sbatch_refusal
// names what a directive value cannot hold: a line break or any other
// control character (it would end the directive and start a new line of
// the script) and a double quote (there is no escape for it inside the
// quotes). sbatch_filename writes a file name for --output/--error with
// every % doubled (sbatch's escape for a literal %), in double quotes.
// sbatch_value writes any other value in double quotes.
std::string sbatch_refusal(std::string_view text);
std::string sbatch_filename(std::string_view path);
std::string sbatch_value(std::string_view text);

// Text for an HTML page, in element content or an attribute value in
// double or single quotes: &, <, >, " and ' as character references.
// Bytes that are not UTF-8 are replaced by U+FFFD, so the page stays a
// valid UTF-8 document whatever the name held.
std::string html_text(std::string_view text);

// One field of a CSV table (RFC 4180): as it is when it holds none of the
// characters that end or open a field (a comma, a double quote, a line
// break); otherwise in double quotes, each double quote doubled. A field
// that starts or ends with a space is quoted too, so a reader that trims
// unquoted fields keeps it whole.
std::string csv_field(std::string_view text);

// Text as a JSON file may carry it: JSON strings must be UTF-8, so bytes
// that are not are replaced by U+FFFD (the JSON writer escapes quotes and
// control characters itself).
std::string utf8_text(std::string_view text);
bool is_utf8(std::string_view text);

// What a line of free text in a fixed-layout header (the AT2 record's
// first lines, the `#` line of a text file) cannot hold: a line break or
// another control character would end the line early and shift every
// line after it. "" when the text can be written as it is.
std::string header_line_refusal(std::string_view text);

}  // namespace synthoseis::kit
