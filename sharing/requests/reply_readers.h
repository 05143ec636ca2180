#pragma once

#include <string>
#include <string_view>
#include <vector>

class XmlElement;

// The reply's lines: exactly `length` bytes split at "\n" (a CR stays part of its line, a
// trailing "\n" gives no empty last line). An empty reply has no line.
std::vector<std::string> ReplyLines(const char* reply, int length);

// Parses exactly `length` bytes as an XML document into *root, which is emptied first; a reply
// that is not XML leaves it empty (an empty name matches no expected root). Nesting is limited
// by the engine's XML reader. Returns the reader's result.
int ParseXmlReply(const char* reply, int length, XmlElement* root);

// The text of root's child `name`, or "" when there is none.
std::string ChildText(const XmlElement& element, std::string_view name);

// True for an absolute http or https address made only of visible ASCII characters other than
// '"', '<', '>', '[', ']', '\\' and '`': one that can stand in a page, an HTML attribute and a
// forum tag as it is.
bool IsShareableAddress(std::string_view address);

// True for 1 to 64 ASCII letters, digits, '-' and '_': the form of the ids sites give back.
bool IsPlainId(std::string_view id);
