#pragma once

// The three clients of the maker's own scripts: the sign-up for notices of new versions, the
// sending of a layout with its pictures, and the e-mailing of a rendered animation. Each sends
// one request through the engine's HTTP slots and maps the reply's first line to a result.

enum SignupResult : int {
    SignupNoConnection = 0,
    SignupError = 1,
    SignupInvalid = 2,
    SignupSubmitLimit = 3,
    SignupRemoved = 4,
    SignupBounced = 5,
    SignupJustAdded = 6,
    SignupAlreadyAdded = 7,
    SignupOk = 8,
};

enum SendResult : int {
    SendNoConnection = 0,
    SendFileError = 1,
    SendError = 2,
    SendInvalid = 3,
    SendSubmitLimit = 4,
    SendTooMany = 5,
    SendOk = 6,
};

// The program version the sign-up reports.
constexpr const char* NoticeProgramVersion = "3.16";

// Registers the address for notices; blocks until the answer has arrived.
int SignUpForUpdateNotices(const char* email);

// Sends the saved layout file and every readable picture of its morphs to the maker.
int SubmitLayout(const char* fromAddress);

// Uploads a rendered SWF (output type 4) or animated GIF (5) and its thumbnail (the file's
// path with ".thm" appended) for the maker's script to e-mail to toAddresses.
int EmailAnimation(const char* fromAddress, const char* toAddresses, int outputType,
                   const char* file);
