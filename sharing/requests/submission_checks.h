#pragma once

// Checks the e-mail and upload wizards run before they send.

// 1 when the text is one valid address (allowList 0) or a list of valid addresses separated
// by ',' or ';' (allowList 1); else 0.
int IsValidEmailAddress(const char* text, int allowList);

// Files larger than this make a submission too large.
constexpr long long SubmissionSizeLimit = 2000000;

// The total size of the saved layout file and of every picture of every morph (a picture used
// twice counts twice; unreadable files count nothing). Sets *tooLarge to 1 when one file is
// above SubmissionSizeLimit, else 0; without a layout or a layout path returns 0 and leaves
// *tooLarge alone. Totals beyond the int range are given as the largest int.
int GetSubmissionSize(int* tooLarge);
