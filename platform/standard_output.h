// Standard output as the user sees it. The program's text is 8-bit text in the ANSI code page,
// and names come from the system in its own text as well. A file or a pipe gets the 8-bit
// bytes through the C runtime's one buffer, which formatted printing and the banner's output
// stream share. A Windows console would show those bytes through its OEM code page (437 or
// 850 in the West), so "café.exe" would read "cafΘ.exe" there and names beyond the code page
// "??.exe": at a console the text is written in UTF-16 instead, each piece at once, names in
// the system's own text and everything else converted from the ANSI code page.
#ifndef VOLMO_PLATFORM_STANDARD_OUTPUT_H
#define VOLMO_PLATFORM_STANDARD_OUTPUT_H

#include <cstddef>

#include "platform/process_services.h"

#ifdef __GNUC__
#define VOLMO_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#else
#define VOLMO_PRINTF_FORMAT
#endif

// Begins a run's output: decides, once for the run, whether standard output is a console.
// Until a run begins, and after it ends, output goes out as 8-bit bytes.
void BeginStandardOutput();

// Ends the run's output. False when the console did not take all the text written to it;
// the C runtime's buffer, for a file or pipe, keeps its own error state.
bool EndStandardOutput();

// True when this run writes to a console, where names are printed in the system's own text.
bool StandardOutputIsConsole();

// Formatted print of 8-bit text in the ANSI code page, as printf.
void PrintOutput(const char* format, ...) VOLMO_PRINTF_FORMAT;

// Prints a name that the system gave, or that the user typed: the 8-bit name on a file or a
// pipe, the same name in the system's own text at a console. Only the one printed is read.
void PrintOutputName(const char* name, const NATIVECHAR* native_name);

// Prints format, which holds one integer conversion and after it one "%s", with number and a
// name as PrintOutputName prints it. On a file or pipe it is one formatted print.
void PrintOutputNumberAndName(const char* format, int number, const char* name,
                              const NATIVECHAR* native_name);

// Prints a listing line: id in decimal as "%i" prints it, a tab, the name as PrintOutputName
// prints it, a line end. length is the 8-bit name's length in bytes. On a file or pipe the
// bytes go into the C runtime's buffer as they stand, in one write and without a format to
// read: the listing prints a line for every process.
void PrintOutputListingLine(int id, const char* name, size_t length, const NATIVECHAR* native_name);

// Writes 8-bit text and a line end through a standard output stream, and flushes it: the line
// has left the program before anything after it is written. The stream is made for the call
// and writes into the C runtime's buffer, the one that formatted printing fills.
void WriteOutputLine(const char* text);

#endif
