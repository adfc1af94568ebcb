#pragma once
// What the readers of the machine's text files (system.reg, FDConnectionDefs.ini) say about
// bytes that are not lines of UTF-8 text, and how their messages quote a line of the file.
//
// Those files are UTF-8 (a byte-order mark allowed) with LF or CR LF line ends. Editors on
// Windows also save UTF-16 (regedit exports it) and old tools CR-only line ends; read as UTF-8
// lines these look like one huge line full of NUL bytes, so the readers name the encoding or the
// line ends instead of the fault that such a line shows first. And a line quoted in a message
// is cut, so that a file with a megabyte line does not put that line into the message, the
// wizard's pane and its log (laying out one long unbroken line of text takes Qt time that
// grows with the square of its length).

#include <string>
#include <string_view>

namespace win {

// The encoding fault of a file's content, "" when it may be UTF-8 text: UTF-16 with a
// byte-order mark, or without one when its first character has a NUL byte beside it (the
// first character of these files is ASCII, and no UTF-8 text holds a NUL byte).
std::string EncodingFault(std::string_view content);

// The fault of a line (the text between two LFs) in which a CR alone ends a line, as in a file
// with CR-only line ends; "" when there is none. CRs at the end of the line (the CR of CR LF)
// are not faults.
std::string LineEndFault(std::string_view line);

// A line or name of a file as a message quotes it: whole up to kExcerptBytes bytes, else its
// first bytes (not cutting a UTF-8 character), "…" and its length.
inline constexpr std::size_t kExcerptBytes = 80;
std::string Excerpt(std::string_view text);

}  // namespace win
