#include "ui/text/file_failure_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ui/bridge/fake_engine_api.h"

namespace {

// An engine whose last failure is set by the test.
class FailedEngine : public FakeEngineApi {
public:
    std::string path;
    int error = 0;
    std::string stagedIn;

    void GetFileFailure(std::string* failed, int* failedError, int64_t* linkOwner,
                        int* line) override {
        *failed = path;
        *failedError = error;
        *linkOwner = -1;
        *line = 0;
    }
    std::string GetFileFailureStagingFolder() override { return stagedIn; }
    std::string hiddenLeftIn;
    std::string mayBeLost;
    void GetFileFailureServerGone(std::string* leftIn, std::string* lost) override {
        *leftIn = hiddenLeftIn;
        *lost = mayBeLost;
    }
};

}  // namespace

// A failure met in the staging file a movie is written into before it is copied onto its disk
// says so after the system's reason, naming that folder, so that "No space left on device" is
// not taken for the movie's own disk; any other failure says nothing of it.
TEST(FileFailureText, AFailureInAStagingFileNamesTheTemporaryFolder) {
    FailedEngine engine;
    const ScopedEngineApi scope(engine);
    engine.texts = {{"ERR_PICTURE_LOADFAIL_REASON", "Reason: "},
                    {"ERR_FILE_STAGED", "[met in %1]"}};
    engine.path = "/media/stick/movie.avi";
    engine.error = ENOSPC;
    const QString reason =
        QStringLiteral("Reason: ") + QString::fromLocal8Bit(std::strerror(ENOSPC));
    EXPECT_EQ(FileFailureDetails(), QStringLiteral("\n\n/media/stick/movie.avi\n\n") + reason);
    engine.stagedIn = "/var/tmp";
    EXPECT_EQ(FileFailureDetails(), QStringLiteral("\n\n/media/stick/movie.avi\n\n") + reason +
                                        QStringLiteral("\n\n[met in /var/tmp]"));
    EXPECT_EQ(FileFailureReasonParagraph(),
              QStringLiteral("\n\n") + reason + QStringLiteral("\n\n[met in /var/tmp]"));
}

// A write whose target's name held another file just after the new file took it says so, not
// that the new file was swapped before it took its place (which would leave the older file as it
// was); one swapped before says that; one whose folder was moved away once it had its name says
// that it was written there, naming the folder.
TEST(FileFailureText, AFileSwappedAsItTookItsNameIsToldApartFromOneSwappedBefore) {
    FailedEngine engine;
    const ScopedEngineApi scope(engine);
    engine.texts = {{"ERR_PICTURE_LOADFAIL_REASON", "Reason: "},
                    {"ERR_FILE_NEWFILESWAPPED", "[swapped before]"},
                    {"ERR_FILE_PLACEDSWAPPED", "[another file has the name]"},
                    {"ERR_FILE_PLACEDFOLDERSWAPPED", "[written in %1, then it was moved]"}};
    engine.path = "/srv/group/movie.gif";
    const struct {
        int error;
        const char* told;
    } cases[] = {
        {EngineApi::NewFileSwappedError, "[swapped before]"},
        {EngineApi::PlacedFileSwappedError, "[another file has the name]"},
        {EngineApi::PlacedFolderSwappedError, "[written in /srv/group, then it was moved]"},
    };
    for (const auto& c : cases) {
        engine.error = c.error;
        EXPECT_EQ(FileFailureReasonParagraph(),
                  QStringLiteral("\n\nReason: ") + QString::fromUtf8(c.told));
    }
}

// A failure met as the program serving the disk ended while files were put in place says, after
// the system's reason, which older file may be lost (where one was being replaced) and where the
// hidden files remain; a movie that finds no local folder to be staged in says why.
TEST(FileFailureText, AServerThatEndedNamesTheFileMaybeLostAndTheFilesLeft) {
    FailedEngine engine;
    const ScopedEngineApi scope(engine);
    engine.texts = {{"ERR_PICTURE_LOADFAIL_REASON", "Reason: "},
                    {"ERR_FILE_SERVERGONE_LOST", "[%1 may be lost]"},
                    {"ERR_FILE_SERVERGONE_LEFT", "[hidden files in %1]"},
                    {"ERR_FILE_NOLOCALSTAGING", "[no local folder]"},
                    {"ERR_FILE_STAGED", "[met in %1]"}};
    engine.path = "/media/stick/stills/fr012.png";
    engine.error = ENOTCONN;
    engine.hiddenLeftIn = "/media/stick/stills";
    const QString reason =
        QStringLiteral("\n\nReason: ") + QString::fromLocal8Bit(std::strerror(ENOTCONN));
    EXPECT_EQ(FileFailureReasonParagraph(),
              reason + QStringLiteral("\n\n[hidden files in /media/stick/stills]"));
    engine.mayBeLost = engine.path;
    EXPECT_EQ(FileFailureReasonParagraph(),
              reason + QStringLiteral("\n\n[/media/stick/stills/fr012.png may be lost]"
                                      "\n\n[hidden files in /media/stick/stills]"));
    engine.hiddenLeftIn.clear();
    engine.mayBeLost.clear();
    engine.error = EngineApi::NoLocalStagingError;
    engine.stagedIn = "/media/stick/tmp";
    EXPECT_EQ(FileFailureReasonParagraph(),
              QStringLiteral("\n\nReason: [no local folder]\n\n[met in /media/stick/tmp]"));
}
