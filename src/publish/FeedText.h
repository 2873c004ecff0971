#pragma once
// Text made fit for a news feed, an XML document: the characters a feed
// reader would take for markup become references, and so do the Latin-1
// letters and the apostrophe replacement of "Use-Unicode-Conversions" - as
// numeric character references ("&#233;", "&#8216;"), which XML knows
// without a document type and which render as the HTML names would.  Text
// is Windows-1252 bytes.
#include <string>
#include <string_view>

namespace pv {

// Converts text in place.  A text that begins with "&nbsp;" is taken as
// converted already and is only made fit for XML (see ConvertedTextForFeed
// below); any other text is converted whole (ConvertPlainTextForFeed).
void ConvertForFeed(std::string& text);

// Converts every character of a text that is known to be plain (a piece of
// story text that did not begin with "&nbsp;" before its blank runs were
// replaced):
//   "&lsquo;" (an apostrophe under "Use-Unicode-Conversions")  -> "&#8216;"
//   '"', '`', 146, 180  -> "&quot;"
//   '&'                 -> "&amp;" (a trailing one too)
//   '\''                -> "&apos;"
//   '<', '>'            -> "&lt;", "&gt;"
//   160 to 255          -> "&#160;" to "&#255;"
// An "&nbsp;" inside the text (a blank run the page turned into entities)
// so becomes "&amp;nbsp;": escaped HTML, as feed readers expect it.  Then
// runs of blanks, of "_" and of "-" shrink to one character each.
void ConvertPlainTextForFeed(std::string& text);

// Text taken as converted keeps its markup and its references; only what
// would break the XML changes: a reference to an HTML entity that XML does
// not define ("&nbsp;", "&eacute;", "&lsquo;", the names of the Latin-1 and
// Windows-1252 characters) becomes its numeric reference, the bytes 160 to
// 255 do too, and an "&" that begins no reference becomes "&amp;".  Runs
// shrink as above.
void ConvertedTextForFeed(std::string& text);

// Markup the page writes into a feed as text of its own (the line break
// "<BR>"): "<" and ">" are escaped, references are made fit as in
// ConvertedTextForFeed (so a text escaped for the feed already, "&lt;BR&gt;",
// stays as it is).  Nothing shrinks.
std::string MarkupForFeed(std::string_view markup);

}  // namespace pv
