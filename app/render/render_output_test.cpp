#include "app/render/render_output.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "app/bridge/fake_engine_api.h"
#include "app/core/ui_services.h"

namespace {

struct FixedSource : RenderTargetSource {
    int OutputType() override { return 2; }
    std::string OutputTypeFilter(int) override { return "AVI|*.avi|"; }
    std::vector<int> OutputTypes(int t) override { return {t}; }
    std::string OutputFile() override { return "/tmp/out.avi"; }
    std::string OutputCodec() override { return ""; }
};

struct CountingBoxes : MessageBoxes {
    int errors = 0;
    MessageAnswer Show(QWidget*, const QString&, MessageKind kind, MessageButtons) override {
        if (kind == MessageKind::Error) ++errors;
        return MessageAnswer::Ok;
    }
};

TEST(RenderOutput, OutcomesAndAfterRenderOnlyOnSuccess) {
    struct Case {
        int renderResult;
        int answer;
        int errors;
        int afterRenders;
    };
    const Case cases[] = {{0, 1, 0, 1}, {-2, 0, 0, 0}, {7, 0, 1, 0}};
    FakeEngineApi engine;
    ScopedEngineApi scopedEngine(engine);
    for (const Case& c : cases) {
        FixedSource source;
        CountingBoxes boxes;
        ScopedUiServices services(&boxes, nullptr, nullptr);
        int afterRenders = 0;
        RenderOutputPieces pieces;
        pieces.source = &source;
        QString renderedFile;
        pieces.render = [&](const RenderTarget& target) {
            renderedFile = target.file;
            return c.renderResult;
        };
        pieces.afterRender = [&] { ++afterRenders; };
        EXPECT_EQ(RenderOutput(nullptr, pieces), c.answer) << c.renderResult;
        EXPECT_EQ(renderedFile, QStringLiteral("/tmp/out.avi"));
        EXPECT_EQ(boxes.errors, c.errors) << c.renderResult;
        EXPECT_EQ(afterRenders, c.afterRenders) << c.renderResult;
    }
}

TEST(TemporaryRenderFolder, IsOnePrivateFolderPerProcessAndGoesAway) {
    const QString folder = TemporaryRenderFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(TemporaryRenderFolder(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    QFile file(folder + QStringLiteral("/Tav1.gif"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    RemoveTemporaryRenderFolder();
    EXPECT_FALSE(QFileInfo::exists(folder));
    const QString next = TemporaryRenderFolder();
    EXPECT_NE(next, folder);
    RemoveTemporaryRenderFolder();
}

}  // namespace
