#pragma once

#include <QDir>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

class MainFrame;
class PictureView;
class QWidget;

// Drives the real program's widgets as a user would, step by step, keeping a screenshot of
// each step. A message box that no step expected fails the journey (it is shot and closed).
class JourneyDriver {
public:
    // `data` is the program's data folder (photos), `out` where files and screenshots go.
    JourneyDriver(MainFrame* frame, const QDir& data, const QDir& out);
    ~JourneyDriver();

    // Runs every step; false when one failed (the failures are printed).
    bool Run();
    // A layout that asks to be rendered when it opens: answers No to the question, and then
    // tells whether it came and named `outputName`.
    void DeclineAutomaticRender();
    bool AutomaticRenderDeclined(const QString& outputName);

private:
    bool MakeMorphOfTwoPhotos();
    bool AddDotsInBothPictures();
    bool DragOneDot();
    bool DropPhotoOnTimeline();
    bool PlayPreview();
    bool SaveCloseAndReopen();
    bool RenderEveryKind();
    // Output options: a web page with the stills, played once after loading.
    bool AskForWebPage();
    bool OpenSampleFromTutorial();
    // Speed figures: opens the layout TAVROLIN_JOURNEY_LARGE_LAYOUT names and renders it.
    bool OpenAndRenderLargeLayout();
    // File > Render into `fileName` in the output folder, picking the type by its name.
    bool RenderTo(const QString& typeName, const QString& fileName);

    // Runs `step`, prints its outcome and keeps a screenshot named after it.
    bool Step(const char* name, const std::function<bool()>& step);
    void Shoot(const QString& name);
    bool Fail(const QString& why);

    // Answers the next modal dialog of class `className` with `answer`, from inside its loop.
    void WhenModal(const char* className, const std::function<void(QWidget* dialog)>& answer);
    // Picks `path` in the file dialog that `open` shows.
    bool ChooseFile(const std::function<void()>& open, const QString& path);
    void WatchForMessageBoxes();
    bool WaitFor(const std::function<bool()>& condition, int ms = 10000);

    QList<PictureView*> pictureViews() const;
    // A point of the view's viewport that shows the picture at the fractions fx, fy.
    static QPoint PointOnPicture(PictureView* view, double fx, double fy);

    MainFrame* m_frame;
    QDir m_data;
    QDir m_out;
    QStringList m_failures;
    int m_shots = 0;
    int m_expectedModals = 0;
    bool m_closing = false;
    QString m_layoutPath;
    QString m_question;
};
